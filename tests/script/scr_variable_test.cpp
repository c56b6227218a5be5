// The variable store: id order and reuse, exhaustion, colliding keys, array keys and sizes, reference
// counts, entity objects dropped when unused, and a long random run with the invariants checked.
#include "scr_vm_fixture.h"

#include "client/client.h"
#include "core/pmem.h"
#include "support/static_pools.h"

#include <cstring>
#include <map>
#include <random>

namespace
{

// Exercises the script variable store of both instances through its own calls and, for one test,
// through a small assembled script. Tests create objects and arrays, give them children by name or
// key, and follow the ids, reference counts and sibling order that result. After changes they call
// a checker that returns an empty text when the store is consistent, so a damaged chain or a wrong
// count shows up close to its cause. The longer tests compare the store with a model kept beside
// it, or compare whole copies of the variable table.
constexpr scriptInstance_t SV = SCRIPTINSTANCE_SERVER;
constexpr scriptInstance_t CL = SCRIPTINSTANCE_CLIENT;

// Adds nothing to the script fixture it derives from. The tests rely on what that set-up leaves
// behind, such as the level object and the class maps, so the store is not empty when they begin.
class VariableStoreTest : public ScriptVmTest
{
};

TEST_F(VariableStoreTest, FreshIdsComeInOrderAndFreedOnesFirst)
{
    // The level start took four objects and the class maps eight; the next ones follow in order.
    const unsigned int first = AllocObject(CL);
    EXPECT_EQ(AllocObject(CL), first + 1);
    EXPECT_EQ(AllocObject(CL), first + 2);
    // The id freed last is handed out next, before any fresh one, and it can come back as a plain
    // variable although it was an object before.
    FreeVariable(CL, first + 1);
    EXPECT_EQ(AllocVariable(CL), first + 1);
}

TEST_F(VariableStoreTest, RunningOutOfObjectsIsTheTerminalError)
{
    for (scriptInstance_t inst : {SV, CL})
    {
        unsigned int used = 0;
        // The checker also reports how many objects are in use already. Only the remainder up to
        // the capacity is allocated, so the next allocation is the first that must fail.
        Scr_CheckVariableStore(inst, &used, nullptr, nullptr);
        const unsigned int capacity = inst == SV ? 24573 : 7999;
        for (unsigned int i = used; i < capacity; ++i)
            AllocObject(inst);
        // No script runs: the terminal error stops the program.
        const CaughtHostStop stop = CatchHostStop([&] { AllocObject(inst); });
        EXPECT_TRUE(stop.stopped);
        EXPECT_NE(stop.text.find("exceeded maximum number of script variables"), std::string::npos)
            << stop.text;
    }
}

TEST_F(VariableStoreTest, RunningOutOfChildrenInsideAScriptIsTheTerminalDrop)
{
    ScrAssembler a(CL);
    auto main = a.NewLabel(), loop = a.NewLabel();
    // a = []; for (i = 0;; i++) a[i] = i;
    a.Bind(main).Params({}).Op(OP_CreateLocalVariable).U16(1).Op(OP_CreateLocalVariable).U16(2);
    // The cached index counts back from the newest local: 1 is the array, created first, and 0 is
    // the counter, created last.
    a.Op(OP_EmptyArray)
        .Op(OP_SetLocalVariableFieldCached)
        .U8(1)
        .Op(OP_GetZero)
        .Op(OP_SetLocalVariableFieldCached0);
    // The counter is pushed twice. The upper copy is used up as the key of the element reference,
    // and the lower one remains as the value to store.
    a.Bind(loop)
        .Op(OP_EvalLocalVariableCached0)
        .Op(OP_EvalLocalVariableCached0)
        .Op(OP_EvalLocalArrayRefCached)
        .U8(1);
    // The first store writes the element. The rest adds 1 to the counter through a reference and
    // jumps back, so with no exit test the loop ends only when the store runs out of children.
    a.Op(OP_SetVariableField)
        .Op(OP_EvalLocalVariableRefCached0)
        .Op(OP_Inc)
        .Op(OP_SetVariableField)
        .JumpBack(loop);
    a.Install();
    // A terminal script error drops the game and pins the console where the report is.
    EXPECT_COM_ERROR(
        ERR_DROP,
        "\x15script runtime error\n(see console for details)\nexceeded maximum number of script variables",
        Run(a, main, CL));
    // The text that reaches the caller points to the console for the details, so the console has
    // to stay on the report.
    EXPECT_GT(cl_consoleFixCount, 0);
}

TEST_F(VariableStoreTest, CollidingKeysStayFindableThroughRemovals)
{
    // Names that differ by a multiple of the bucket count share a bucket.
    const unsigned int modulus = g_variableLayout[SV].childSize - 1;
    const unsigned int object = AllocObject(SV);
    // The second object supplies a key whose sum of object and name equals the first one's: other
    // + (100 + object - other) = object + 100. The two children therefore meet in one bucket under
    // different parents.
    const unsigned int other = AllocObject(SV);
    std::vector<unsigned int> ids;
    for (unsigned int k = 0; k < 4; ++k)
        ids.push_back(GetNewVariable(SV, object, 100 + k * modulus));
    // A key of another object landing in the same bucket moves nothing that can be lost.
    const unsigned int foreign = GetNewVariable(SV, other, 100 + object - other);
    // An empty text means that no invariant is broken. The count outputs are optional, so null is
    // passed where only the verdict matters.
    EXPECT_STREQ(Scr_CheckVariableStore(SV, nullptr, nullptr, nullptr), "");
    for (unsigned int k = 0; k < 4; ++k)
        EXPECT_EQ(FindVariable(SV, object, 100 + k * modulus), ids[k]);
    RemoveVariable(SV, object, 100); // the head of the chain
    EXPECT_EQ(FindVariable(SV, object, 100), 0u);
    // Removing the head may move another entry into the bucket. The ids that callers hold must not
    // change when that happens, so the remaining three are compared with the ids they were given.
    for (unsigned int k = 1; k < 4; ++k)
        EXPECT_EQ(FindVariable(SV, object, 100 + k * modulus), ids[k]);
    EXPECT_EQ(FindVariable(SV, other, 100 + object - other), foreign);
    EXPECT_STREQ(Scr_CheckVariableStore(SV, nullptr, nullptr, nullptr), "");
    // Children list newest first.
    EXPECT_EQ(FindFirstSibling(SV, object), ids[3]);
    // Removes the newest child without naming it, so the one made just before it becomes the first
    // sibling.
    RemoveNextVariable(SV, object);
    EXPECT_EQ(FindFirstSibling(SV, object), ids[2]);
    EXPECT_STREQ(Scr_CheckVariableStore(SV, nullptr, nullptr, nullptr), "");
}

TEST_F(VariableStoreTest, ValidArrayIndexBounds)
{
    struct Case
    {
        scriptInstance_t inst;
        int key;
        bool valid;
    };
    // The limits are tested on both sides, the last valid key and the first invalid one. The top
    // of the server's range is 2^23 - 1 = 8388607, but the range is not symmetric, and its lower
    // end differs between the two instances.
    const Case cases[] = {{SV, 8388607, true},   {SV, 8388608, false}, {SV, -8298498, true},
                          {SV, -8298499, false}, {CL, -8364224, true}, {CL, -8364225, false},
                          {SV, 0, true},         {CL, -1, true}};
    for (const Case& c : cases)
        EXPECT_EQ(IsValidArrayIndex(c.inst, c.key), c.valid) << c.inst << " " << c.key;
}

TEST_F(VariableStoreTest, ArrayElementsCountAndHoldTheirKeys)
{
    const unsigned int array = Scr_AllocArray(SV);
    const unsigned int key = Str("key");
    const unsigned int keyObject = AllocObject(SV);
    // Integer, string and object keys live side by side in one array, and each goes in by its own
    // call. All three count towards the array's size.
    GetNewArrayVariable(SV, array, 5);
    GetNewVariable(SV, array, key);
    GetNewObjectVariable(SV, array, keyObject);
    EXPECT_EQ(GetArraySize(SV, array), 3u);
    EXPECT_EQ(GetRefCount(SV, keyObject), 1u) << "an object key holds a reference";
    RemoveObjectVariable(SV, array, keyObject);
    RemoveVariable(SV, array, key);
    EXPECT_EQ(GetArraySize(SV, array), 1u);
    // The count reads 0 while the reference from the allocation is still there, so it tells how
    // many holders there are beyond the first. The object is therefore still alive at this point.
    EXPECT_EQ(GetRefCount(SV, keyObject), 0u);
    // Drops the array's only reference while element 5 is still inside, so freeing the array has
    // to free its remaining child too.
    RemoveRefToObject(SV, array);
    EXPECT_TRUE(IsObjectFree(SV, array));
    EXPECT_STREQ(Scr_CheckVariableStore(SV, nullptr, nullptr, nullptr), "");
}

TEST_F(VariableStoreTest, CyclesSurviveUntilTheObjectsAreFreed)
{
    const unsigned int s = AllocObject(SV);
    VariableValue self;
    self.type = VAR_OBJECT;
    self.u.pointerValue = s;
    // The field that will point back at the object needs a reference of its own. The count goes to
    // 1 here and back to 0 when the caller's is dropped, and the field's reference keeps the
    // object alive.
    AddRefToObject(SV, s);
    SetVariableValue(SV, GetVariable(SV, s, 1), &self);
    RemoveRefToObject(SV, s);
    EXPECT_FALSE(IsObjectFree(SV, s));
    // Counting cannot end the cycle, because the last reference lies inside the object itself.
    // This call frees the object in spite of it.
    Scr_FreeObjects(SV);
    EXPECT_TRUE(IsObjectFree(SV, s));
}

TEST_F(VariableStoreTest, UnusedEntityObjectsAreDroppedAndMadeAgain)
{
    const unsigned int ent = Scr_GetEntityId(SV, 5, 0, 0);
    // Asking again for the same entity gives the same object, found through the entity array of
    // its class.
    EXPECT_EQ(Scr_GetEntityId(SV, 5, 0, 0), ent);
    AddRefToObject(SV, ent); // a script holds it
    RemoveRefToObject(SV, ent);
    EXPECT_TRUE(IsObjectFree(SV, ent)) << "only the entity array held it";
    EXPECT_EQ(FindEntityId(SV, 5, 0), 0u);
    // The entity's earlier object is gone, so this call has to make a new one. The test does not
    // compare the ids, since a freed id may be handed out again.
    const unsigned int again = Scr_GetEntityId(SV, 5, 0, 0);
    AddRefToObject(SV, again);
    VariableValue one;
    one.type = VAR_INT;
    one.u.intValue = 1;
    // Any field is enough to make the object worth keeping. Without this store the next removal
    // would drop it, as happened above.
    SetVariableValue(SV, GetVariable(SV, again, 3), &one);
    RemoveRefToObject(SV, again);
    EXPECT_EQ(FindEntityId(SV, 5, 0), again) << "a field keeps it";
    // Instance 1 keys the entities of local client 1 past 2,048.
    const unsigned int clientEnt = Scr_GetEntityId(CL, 5, 0, 1);
    // Entity 5 of local client 1 is stored under 5 + 2048 = 2053, which keeps it apart from entity
    // 5 of client 0. Reading the reference back must split the key into entity and client again.
    EXPECT_NE(FindArrayVariable(CL, gScrClassMap[CL][0].entArrayId, 2053), 0u);
    EXPECT_EQ(FindEntityId(CL, 2053, 0), clientEnt);
    EXPECT_EQ(Scr_GetEntityIdRef(CL, clientEnt).client, 1);
}

TEST_F(VariableStoreTest, CompiledVectorsAreNeverCounted)
{
    alignas(4) char program[16] = {};
    // The opcode sits in the byte just before the vector, as it does in compiled code. That byte
    // is how the store can tell a constant from a vector made at run time, and the alignment keeps
    // the floats on a 4-byte boundary.
    program[3] = OP_GetVector;
    const float* constant = reinterpret_cast<const float*>(program + 4);
    // The removal comes first on purpose: a counted vector with a count of 0 would be freed by it.
    // Neither call may write to the bytes before the constant, which belong to the program.
    RemoveRefToVector(SV, constant);
    AddRefToVector(SV, constant);
    EXPECT_EQ(program[0], 0);
    const float v[3] = {1, 2, 3};
    float* runtime = Scr_AllocVector(SV, v);
    AddRefToVector(SV, runtime);
    // A new vector starts at 0 with one holder, so a second holder makes it 1. That is why two
    // removals follow.
    EXPECT_EQ(GetVectorRefCount(runtime), 1u);
    RemoveRefToVector(SV, runtime);
    RemoveRefToVector(SV, runtime);
}

// A long random mix of every store operation over a few objects, with the invariants (free lists, hash
// chains, sibling lists, array sizes, reference counts) checked along the way and a model of what each
// object holds.
TEST_F(VariableStoreTest, LongRandomRunKeepsTheInvariants)
{
    for (scriptInstance_t inst : {SV, CL})
    {
        SCOPED_TRACE(inst);
        // The seed is fixed for each instance, so a failure comes back at the same step on the
        // next run.
        std::mt19937 rng(1234 + inst);
        const unsigned int modulus = g_variableLayout[inst].childSize - 1;
        struct Model
        {
            unsigned int id;
            bool array;
            std::map<unsigned int, unsigned int> children; // name -> child id
        };
        std::vector<Model> objects;
        // The checker cannot see references held by test code. They are handed to it as pairs of
        // object and count, or the counts in the store would look too high.
        std::map<unsigned int, unsigned int> held; // references the test holds per object
        auto newObject = [&]
        {
            const bool array = rng() % 2;
            const unsigned int id = array ? Scr_AllocArray(inst) : AllocObject(inst);
            objects.push_back({id, array, {}});
            held[id] = 1;
        };
        auto pickName = [&](const Model& m) -> unsigned int
        {
            // Few distinct names and many bucket collisions; arrays take integer keys.
            const unsigned int small = rng() % 12;
            // Array keys run from -3 to 8 and are turned into the internal form, which is what the
            // calls below expect as a name.
            if (m.array)
                return GetInternalVariableIndex(inst, static_cast<int>(small) - 3);
            // The names are 1 to 4, plus 0, 1 or 2 times the bucket count. For small = 6 the name
            // is 1 + 2 + modulus, which shares its bucket with name 3 of the same object.
            return 1 + small % 4 + (small / 4) * modulus;
        };
        for (int i = 0; i < 4; ++i)
            newObject();
        for (int step = 0; step < 30000; ++step)
        {
            // Four in ten steps store, three remove and one looks up. The rest clear an object or
            // add one, but only at certain steps, so that the objects have time to fill.
            Model& m = objects[rng() % objects.size()];
            const unsigned int op = rng() % 10;
            const unsigned int name = pickName(m);
            // Asks by count, because indexing the map would insert the name and spoil the model.
            const bool present = m.children.count(name) != 0;
            if (op < 4)
            {
                const unsigned int id = GetVariable(inst, m.id, name);
                if (present)
                {
                    // A child that exists keeps its id, however often other entries of its chain
                    // have been moved since.
                    EXPECT_EQ(id, m.children[name]);
                }
                m.children[name] = id;
                if (rng() % 3 == 0 && objects.size() > 1)
                {
                    // Store a reference to another object.
                    const Model& target = objects[rng() % objects.size()];
                    VariableValue value;
                    value.type = VAR_OBJECT;
                    value.u.pointerValue = target.id;
                    // The stored value carries a reference, so it is added first. The target can
                    // be the object itself, and cycles of any shape arise, which is why the
                    // objects are cleared before they are released at the end.
                    AddRefToObject(inst, target.id);
                    SetVariableValue(inst, id, &value);
                }
                else
                {
                    VariableValue value;
                    value.type = VAR_INT;
                    value.u.intValue = step;
                    SetVariableValue(inst, id, &value);
                }
            }
            else if (op < 7)
            {
                if (present)
                {
                    // The plain removal is used only for a name that is present. For an absent one
                    // the other branch takes the call that allows for it.
                    RemoveVariable(inst, m.id, name);
                    m.children.erase(name);
                }
                else
                    SafeRemoveVariable(inst, m.id, name);
            }
            else if (op == 7)
            {
                EXPECT_EQ(FindVariable(inst, m.id, name), present ? m.children[name] : 0u);
            }
            else if (op == 8 && step % 50 == 0)
            {
                ClearObject(inst, m.id);
                m.children.clear();
            }
            else if (op == 9 && step % 100 == 0 && objects.size() < 12)
            {
                // Adding to the vector can move its elements, so the reference m may no longer be
                // valid after this call. Nothing below uses it in the same step.
                newObject();
            }
            // The full check runs at steps 0, 997, 1994 and so on up to 29910, 31 times per
            // instance, since it goes over the whole store.
            if (step % 997 == 0)
            {
                std::vector<std::pair<unsigned int, unsigned int>> extra(held.begin(), held.end());
                const std::string why = Scr_TestCheckStore(inst, extra);
                ASSERT_EQ(why, "") << "after step " << step;
                for (const Model& o : objects)
                    ASSERT_EQ(o.array ? GetArraySize(inst, o.id)
                                      : static_cast<unsigned int>(o.children.size()),
                              static_cast<unsigned int>(o.children.size()));
            }
        }
        // Breaking the cycles frees everything the run made.
        for (const Model& o : objects)
            ClearObject(inst, o.id);
        // All objects were cleared first, so none refers to another any more and the test's own
        // reference is the last on each. Releasing them before that would leave cycles alive.
        for (const Model& o : objects)
            RemoveRefToObject(inst, o.id);
        for (const Model& o : objects)
            EXPECT_TRUE(IsObjectFree(inst, o.id));
        EXPECT_EQ(Scr_TestCheckStore(inst), "");
    }
}

TEST_F(VariableStoreTest, ClearingInOneWalkEndsAsClearingInTwo)
{
    // Objects and arrays of plain values, half of them with keys spread so that each child is alone in
    // its chain (cleared in one walk), half with colliding keys (chains shared within and across
    // objects, cleared in two). Either way the whole table must end byte for byte as with two walks.
    for (scriptInstance_t inst : {SV, CL})
    {
        SCOPED_TRACE(inst);
        std::mt19937 rng(99 + inst);
        const unsigned int modulus = g_variableLayout[inst].childSize - 1;
        std::vector<unsigned int> objects;
        // Arrays and plain objects alternate, so the four with spread keys and the four with
        // colliding keys both contain two of each kind.
        for (int i = 0; i < 8; ++i)
            objects.push_back(i % 2 ? Scr_AllocArray(inst) : AllocObject(inst));
        for (int step = 0; step < 4000; ++step)
        {
            const unsigned int k = rng() % objects.size();
            const unsigned int o = objects[k];
            const unsigned int small = rng() % 40;
            const bool spread = k < 4;
            unsigned int name;
            if (GetObjectType(inst, o) == VAR_ARRAY)
                name = GetInternalVariableIndex(inst, spread ? static_cast<int>(k * 1000 + small)
                                                             : static_cast<int>(small % 8) - 3);
            else
                name = spread ? 1 + k * 1000 + small : 1 + small % 8 + (small / 8) * modulus;
            // One step in four removes a child instead of storing one, which mixes the order of
            // the free entries before the clearing starts.
            if (rng() % 4 == 0)
            {
                SafeRemoveVariable(inst, o, name);
                continue;
            }
            VariableValue value;
            // Only values without references are stored. Clearing them changes no string count, so
            // putting the table's bytes back is enough to run the clearing a second time.
            value.type = rng() % 2 ? VAR_INT : VAR_UNDEFINED;
            value.u.intValue = step;
            SetVariableValue(inst, GetVariable(inst, o, name), &value);
        }
        VariableValueInternal* const table = gScrVarGlob[inst].variableList;
        const size_t bytes = g_variableLayout[inst].size * sizeof(VariableValueInternal);
        const std::vector<char> before(reinterpret_cast<const char*>(table),
                                       reinterpret_cast<const char*>(table) + bytes);
        for (unsigned int o : objects)
            ClearObjectInternal(inst, o);
        const std::vector<char> cleared(reinterpret_cast<const char*>(table),
                                        reinterpret_cast<const char*>(table) + bytes);
        // Both runs must start from the same bytes, including the free lists, or the order in
        // which entries are freed could not be compared.
        std::memcpy(table, before.data(), bytes);
        // The switch stays on until it is turned off, so it surrounds just the second clearing.
        // Left on, it would hide the one-walk path from the tests that follow.
        Scr_TestClearInTwoWalks(true);
        for (unsigned int o : objects)
            ClearObjectInternal(inst, o);
        Scr_TestClearInTwoWalks(false);
        EXPECT_EQ(std::memcmp(table, cleared.data(), bytes), 0);
        for (unsigned int o : objects)
        {
            EXPECT_EQ(FindFirstSibling(inst, o), 0u);
            if (GetObjectType(inst, o) == VAR_ARRAY)
            {
                EXPECT_EQ(GetArraySize(inst, o), 0u);
            }
            RemoveRefToObject(inst, o);
        }
        EXPECT_EQ(Scr_TestCheckStore(inst), "");
    }
}

TEST_F(VariableStoreTest, AOneWalkStoppedByALaterChildEndsAsTwoWalks)
{
    // The one walk frees children as it checks them: a child that needs the two walks, met after some
    // were freed, must leave the table as if the two walks had run from the start. Children are met
    // newest first, so the odd child is made at `at` in order of insertion (0: met last). Strings are
    // held by an extra reference, so that the table can be put back and cleared again.
    enum Odd
    {
        NONE,
        STRING_VALUE,
        OBJECT_VALUE,
        OBJECT_KEY,
        SHARED_CHAIN,
        STRING_KEYS
    };
    // The position counts in order of insertion, among 40 children. With 20, the 19 children from
    // 39 down to 21 are met before the odd one, and with 0 all the others are.
    struct Case
    {
        const char* what;
        bool array;
        Odd odd;
        int at;
    };
    const Case cases[] = {
        {"string value met last", true, STRING_VALUE, 0},  {"string value midway", false, STRING_VALUE, 20},
        {"object value met last", false, OBJECT_VALUE, 0}, {"object key met last", true, OBJECT_KEY, 0},
        {"shared chain met last", false, SHARED_CHAIN, 0}, {"shared chain midway", false, SHARED_CHAIN, 30},
        {"string keys, one walk", true, STRING_KEYS, 0},   {"plain ints, one walk", true, NONE, 0},
    };
    for (scriptInstance_t inst : {SV, CL})
    {
        const unsigned int modulus = g_variableLayout[inst].childSize - 1;
        const unsigned int held = Str("held", inst);
        for (const Case& c : cases)
        {
            SCOPED_TRACE(std::string(c.what) + (inst == SV ? " (server)" : " (client)"));
            const unsigned int o = c.array ? Scr_AllocArray(inst) : AllocObject(inst);
            const unsigned int other = AllocObject(inst);
            std::vector<unsigned int> keys;
            for (int i = 0; i < 40; ++i)
            {
                VariableValue value;
                value.type = VAR_INT;
                value.u.intValue = i;
                unsigned int id;
                if (c.odd == STRING_KEYS)
                {
                    keys.push_back(Str(("key" + std::to_string(i)).c_str(), inst));
                    // One reference goes with the key into the array and the other stays with the
                    // test. Clearing gives back the first, and the string must survive that so its
                    // id can be used in the second run.
                    SL_AddRefToString(keys.back(), inst);
                    id = GetVariable(inst, o, keys.back());
                }
                else if (c.array)
                    id = c.odd == OBJECT_KEY && i == c.at ? GetObjectVariable(inst, o, other)
                                                          : GetArrayVariable(inst, o, i * 7);
                else
                    id = GetVariable(inst, o, 1 + static_cast<unsigned int>(i) * 3);
                if (i == c.at && c.odd == STRING_VALUE)
                {
                    value.type = VAR_STRING;
                    value.u.stringValue = held;
                    SL_AddRefToString(held, inst);
                }
                if (i == c.at && c.odd == OBJECT_VALUE)
                {
                    value.type = VAR_OBJECT;
                    value.u.pointerValue = other;
                    AddRefToObject(inst, other);
                }
                SetVariableValue(inst, id, &value);
                // Adds a further child one bucket count away, so two children of the object share
                // a chain. At i = 30 the names are 91 and 91 + modulus.
                if (i == c.at && c.odd == SHARED_CHAIN)
                    GetVariable(inst, o, 1 + static_cast<unsigned int>(i) * 3 + modulus);
            }
            // Slot 0 is the count of the string value and slot k + 1 that of key k. The restoring
            // loop below depends on this order.
            auto refs = [&]
            {
                std::vector<unsigned int> counts{RefString_RefCount(GetRefString(inst, held))};
                for (unsigned int key : keys)
                    counts.push_back(RefString_RefCount(GetRefString(inst, key)));
                return counts;
            };
            VariableValueInternal* const table = gScrVarGlob[inst].variableList;
            const size_t bytes = g_variableLayout[inst].size * sizeof(VariableValueInternal);
            const std::vector<char> before(reinterpret_cast<const char*>(table),
                                           reinterpret_cast<const char*>(table) + bytes);
            const std::vector<unsigned int> refsBefore = refs();
            ClearObjectInternal(inst, o);
            const std::vector<unsigned int> refsCleared = refs();
            const std::vector<char> cleared(reinterpret_cast<const char*>(table),
                                            reinterpret_cast<const char*>(table) + bytes);
            std::memcpy(table, before.data(), bytes);
            // String counts live outside the table, so copying its bytes back does not restore
            // them. For each string the references lost in the first clearing are added again: a
            // key that fell from 2 to 1 gets one back. Object counts come back with the table.
            for (unsigned int k = 0; k < refsBefore.size(); ++k)
                for (unsigned int r = refsCleared[k]; r < refsBefore[k]; ++r)
                    SL_AddRefToString(k ? keys[k - 1] : held, inst);
            Scr_TestClearInTwoWalks(true);
            ClearObjectInternal(inst, o);
            Scr_TestClearInTwoWalks(false);
            EXPECT_EQ(std::memcmp(table, cleared.data(), bytes), 0);
            // Equal tables are not enough, since a string released twice or not at all would show
            // only in its count.
            EXPECT_EQ(refs(), refsCleared);
            EXPECT_EQ(FindFirstSibling(inst, o), 0u);
            // The cleared object goes first, then the helper object, which no child refers to any
            // more. The keys lose the test's own reference last, and the checker must then find
            // nothing left over.
            RemoveRefToObject(inst, o);
            RemoveRefToObject(inst, other);
            for (unsigned int key : keys)
                SL_RemoveRefToString(inst, key);
            EXPECT_EQ(Scr_TestCheckStore(inst), "");
        }
    }
}

} // namespace

namespace
{

TEST_F(VariableStoreTest, ArrayKeysCopiesAndRemovals)
{
    const unsigned int array = Scr_AllocArray(SV);
    for (int k = 0; k < 3; ++k)
        GetNewArrayVariable(SV, array, k);
    // Keys come newest first.
    Scr_AddArrayKeys(array, SV);
    // The result lies on top of the script stack as an object value, and its id is read from there
    // without popping it.
    const unsigned int keys = gScrVmPub[SV].top->u.pointerValue;
    std::vector<int> listed;
    // The source array lists 2, 1, 0, and the key array is filled in that order. Walking the key
    // array newest first turns the order round again, so the values read 0, 1, 2.
    for (unsigned int id = FindFirstSibling(SV, keys); id; id = FindNextSibling(SV, id))
        listed.push_back(GetVariableValueAddress(SV, id)->intValue);
    EXPECT_EQ(listed, std::vector<int>({0, 1, 2})) << "the key array appends 2, 1, 0 and lists newest first";
    // The stack is tidied by hand, as no script is there to take the result: the array's reference
    // is released, the slot popped and the parameter count reset.
    RemoveRefToObject(SV, keys);
    --gScrVmPub[SV].top;
    gScrVmPub[SV].inparamcount = 0;

    // An inner array is copied, an inner struct shared.
    const unsigned int inner = Scr_AllocArray(SV);
    const unsigned int shared = AllocObject(SV);
    // No reference is added for either store, because the one from the allocation passes into the
    // array with the value.
    VariableValue v;
    v.type = VAR_OBJECT;
    v.u.pointerValue = inner;
    SetVariableValue(SV, GetArrayVariable(SV, array, 0), &v);
    v.u.pointerValue = shared;
    SetVariableValue(SV, GetArrayVariable(SV, array, 1), &v);
    const unsigned int copy = Scr_AllocArray(SV);
    CopyArray(SV, array, copy);
    // The copy has an inner array of its own, so a change in one does not show in the other. The
    // struct keeps its id, and its count of 1 means two holders: the array and the copy.
    EXPECT_NE(FindObject(SV, FindArrayVariable(SV, copy, 0)), inner);
    EXPECT_EQ(FindObject(SV, FindArrayVariable(SV, copy, 1)), shared);
    EXPECT_EQ(GetRefCount(SV, shared), 1u);
    // Releasing both arrays removes both holders of the struct, so it has to be free afterwards.
    RemoveRefToObject(SV, copy);
    RemoveRefToObject(SV, array);
    EXPECT_TRUE(IsObjectFree(SV, shared));
    EXPECT_EQ(Scr_TestCheckStore(SV), "");
}

TEST_F(VariableStoreTest, ClearingArrayElements)
{
    gScrVarPub[SV].evaluate = true; // errors return with the message pending
    // The array hangs on a field of the level object. The clearing call is given the variable that
    // holds the array, not the array's own id.
    const unsigned int holder = GetVariable(SV, gScrVarPub[SV].levelId, 9);
    SetEmptyArray(SV, holder);
    const unsigned int array = FindObject(SV, holder);
    GetNewArrayVariable(SV, array, 4);
    VariableValue key[2];
    key[0].type = VAR_INT;
    key[0].u.intValue = 7;
    ClearArray(SV, holder, key); // absent: silent
    EXPECT_EQ(gScrVarPub[SV].error_message, nullptr);
    key[0].u.intValue = 4;
    ClearArray(SV, holder, key);
    EXPECT_EQ(GetArraySize(SV, array), 0u);
    // 9000000 is above the highest valid key, 8388607. An absent key within the range is passed
    // over in silence, but one outside it is an error.
    key[0].u.intValue = 9000000;
    ClearArray(SV, holder, key);
    EXPECT_STREQ(gScrVarPub[SV].error_message, "array index 9000000 out of range");
    // The message stays pending until it is cleared, and the next check would otherwise read this
    // one.
    Scr_ClearErrorMessage(SV);
    // Through an undefined variable there is no array to clear.
    ClearArray(SV, GetVariable(SV, gScrVarPub[SV].levelId, 10), key);
    // The key still holds 9000000, yet the message is about the variable, so the container is
    // judged before the index.
    EXPECT_STREQ(gScrVarPub[SV].error_message, "undefined is not an array");
    Scr_ClearErrorMessage(SV);
    // An element reference through an undefined variable makes the array.
    const unsigned int made = GetVariable(SV, gScrVarPub[SV].levelId, 11);
    EXPECT_NE(Scr_EvalArrayRef(SV, made), 0u);
    // The variable was undefined before the call and must now hold an array object, not just have
    // yielded an element reference.
    EXPECT_EQ(GetObjectType(SV, FindObject(SV, made)), static_cast<unsigned int>(VAR_ARRAY));
}

TEST_F(VariableStoreTest, CopyingEntityFieldsSkipsTheNotifyList)
{
    const unsigned int from = Scr_GetEntityId(SV, 1, 0, 0);
    VariableValue v;
    v.type = VAR_INT;
    v.u.intValue = 12;
    SetVariableValue(SV, GetVariable(SV, from, 5), &v);
    // Gives the source entity a notify list beside its ordinary field, so the test has something
    // that the copy must leave out.
    GetArray(SV, GetVariable(SV, from, OBJECT_NOTIFY_LIST(SV)));
    Scr_CopyEntityNum(1, 2, 0, SV);
    // Entity 2 had no object before. This lookup does not make one, so a result other than 0 shows
    // that the copy did.
    const unsigned int to = FindEntityId(SV, 2, 0);
    ASSERT_NE(to, 0u);
    EXPECT_EQ(GetVariableValueAddress(SV, FindVariable(SV, to, 5))->intValue, 12);
    EXPECT_EQ(FindVariable(SV, to, OBJECT_NOTIFY_LIST(SV)), 0u);
}

} // namespace

namespace
{
// The stores are taken once per process and live as long as it: they lie in the memory that a fixture's
// reset of physical memory keeps, or the next level's allocations would land on a live store.
TEST(VariableStoreMemoryTest, TheStoresLieInTheMemoryThatAResetKeeps)
{
    // The reset comes first, so that the limit read below is the one that holds after it.
    StaticPools_ResetPhysicalMemory();
    // The kept memory reaches from the high allocator's position to the end of the buffer. A store
    // that starts below that position could be handed out again while it is in use.
    const uint8_t* kept = g_mem.buf + g_mem.prim[PHYS_ALLOC_HIGH].pos;
    const uint8_t* end = g_mem.buf + g_mem.size;
    for (scriptInstance_t inst : {SCRIPTINSTANCE_SERVER, SCRIPTINSTANCE_CLIENT})
    {
        for (const void* buffer : {static_cast<const void*>(gScrVarGlob[inst].variableList),
                                   static_cast<const void*>(gScrVarPub[inst].saveIdMap),
                                   static_cast<const void*>(gScrVarPub[inst].saveIdMapRev)})
        {
            const uint8_t* p = static_cast<const uint8_t*>(buffer);
            EXPECT_TRUE(p >= kept && p < end) << "instance " << inst;
        }
    }
}
} // namespace
