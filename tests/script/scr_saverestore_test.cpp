// The script section of a save: object references through the id history, the section byte for byte,
// restoring in the middle of running threads into a fresh instance with the same later behaviour, and
// sections whose ids, types, sizes or code positions cannot be refused without leaving anything behind.
#include "scr_vm_fixture.h"

#include "core/memfile.h"
#include "script/scr_gamevars.h"
#include "script/scr_memorytree.h"
#include "script/scr_saverestore.h"

#include <algorithm>
#include <map>
#include <memory>

namespace
{

constexpr scriptInstance_t SV = SCRIPTINSTANCE_SERVER;
using Bytes = std::vector<uint8_t>;

void PrintSv()
{
    Scr_TestLog().push_back(Scr_TestArgsText(SV));
}

class ScriptSaveTest : public ScriptVmTest
{
  protected:
    void SetUp() override
    {
        ScriptVmTest::SetUp();
        ASSERT_TRUE(MemFile_AllocSaveBuffer(true));
        file_ = std::make_unique<MemoryFile>();
        file_->filename = "save.svg";
    }
    void TearDown() override
    {
        file_.reset();
        MemFile_FreeSaveBuffer();
        ScriptVmTest::TearDown();
    }

    void BeginWriting() { MemFile_InitForWriting(file_.get(), false, true, false); }
    // Ends the stream and returns its first count logical bytes, read back through the memory file.
    Bytes EndWriting(size_t count)
    {
        MemFile_StartSegment(file_.get(), -1);
        MemFile_InitForReading(file_.get(), false, false);
        Bytes out(count);
        if (count)
            MemFile_ReadData(file_.get(), static_cast<int>(count), out.data());
        return out;
    }
    // The whole script section of the instance's present state.
    Bytes SaveSection(scriptInstance_t inst = SV)
    {
        BeginWriting();
        Scr_SavePre(inst, 1);
        Scr_SavePost(file_.get(), inst);
        MemFile_StartSegment(file_.get(), -1);
        return LogicalBytes();
    }
    // Every logical byte of the finished stream.
    Bytes LogicalBytes()
    {
        MemFile_InitForReading(file_.get(), false, false);
        Bytes out;
        CatchComError(
            [&]
            {
                for (;;)
                {
                    uint8_t b;
                    MemFile_ReadData(file_.get(), 1, &b);
                    if (file_->memoryOverflow)
                        break;
                    out.push_back(b);
                }
            });
        // The stream's unused end reads as zero runs up to the buffer's end.
        while (!out.empty() && !out.back())
            out.pop_back();
        return out;
    }
    void OpenForReading(const Bytes& bytes)
    {
        BeginWriting();
        MemFile_WriteData(file_.get(), static_cast<int>(bytes.size()), bytes.data());
        MemFile_StartSegment(file_.get(), -1);
        MemFile_InitForReading(file_.get(), false, false);
    }
    // Shuts the level's script system down, as the game does before it restores one.
    static void ShutDownLevel(scriptInstance_t inst = SV) { Scr_ShutdownSystem(inst, 1, 1); }

    void RestoreRunningThreads(scriptInstance_t inst);

    std::unique_ptr<MemoryFile> file_;
};

// ---- id references -----------------------------------------------------------------------------------

TEST_F(ScriptSaveTest, IdReferencesUseTheHistoryOfRecentIds)
{
    struct Case
    {
        const char* what;
        std::vector<unsigned int> ids;
        Bytes bytes; // op 2 throughout
    };
    const Case cases[] = {
        {"save id 1 after the reset is one more than an empty entry", {1}, {2 + 8}},
        {"save id 0 after the reset equals an empty entry", {0}, {2 + 16}},
        {"a repeated id", {300, 300}, {2, 0x01, 0x2C, 2 + 16}},
        {"one more than the last", {5, 6}, {2, 0x00, 0x05, 2 + 8}},
        {"one more than the second newest", {40, 900, 41}, {2, 0x00, 0x28, 2, 0x03, 0x84, 2 + 8 * 3}},
        // 100 then 15 ids far from it: 100 is now the oldest entry, and equality with it is not coded.
        {"equal to the oldest of sixteen",
         {100, 1000, 2000, 3000, 4000, 5000, 6000, 7000, 8000, 9000, 10000, 11000, 12000, 13000, 14000, 15000,
          100},
         {}},
    };
    for (const Case& c : cases)
    {
        BeginWriting();
        Scr_ResetIdHistory();
        for (unsigned int id : c.ids)
            WriteId(id, 2, file_.get());
        Bytes want = c.bytes;
        if (want.empty())
        {
            for (unsigned int id : c.ids)
                want.insert(want.end(), {2, static_cast<uint8_t>(id >> 8), static_cast<uint8_t>(id)});
        }
        const Bytes got = EndWriting(want.size());
        EXPECT_EQ(got, want) << c.what;
        // And back.
        MemFile_InitForReading(file_.get(), false, false);
        Scr_ResetIdHistory();
        for (unsigned int id : c.ids)
            EXPECT_EQ(Scr_ReadId(file_.get(), 2, 0xFFFF), id) << c.what;
    }
}

// ---- the section byte for byte -------------------------------------------------------------------------

TEST_F(ScriptSaveTest, TheSectionMatchesItsFormatAndComesBack)
{
    // level.(name 5) = 7; game = [0: 1, -1: "s", 200: (1, 2, 3), 40000: 1.5]
    scrVarPub_t& pub = gScrVarPub[SV];
    VariableValue v;
    v.type = VAR_INT;
    v.u.intValue = 7;
    SetVariableValue(SV, GetVariable(SV, pub.levelId, 5), &v);
    Scr_AllocGameVariable(SV);
    const unsigned int game = FindObject(SV, pub.gameId);
    v.u.intValue = 1;
    SetVariableValue(SV, GetArrayVariable(SV, game, 0), &v);
    v.type = VAR_STRING;
    v.u.stringValue = SL_GetString("s", 0, SV);
    SetVariableValue(SV, GetArrayVariable(SV, game, -1), &v);
    const float vec[3] = {1, 2, 3};
    v.type = VAR_VECTOR;
    v.u.vectorValue = Scr_AllocVector(SV, vec);
    SetVariableValue(SV, GetArrayVariable(SV, game, 200), &v);
    v.type = VAR_FLOAT;
    v.u.floatValue = 1.5f;
    SetVariableValue(SV, GetArrayVariable(SV, game, 40000), &v);

    const Bytes want = {
        0, 0, 0, 0, // time
        0, 9,       // level, anim, time array, pause array, four entity arrays, game's array
        0x88, 0, 1, 0x30, 0, 0, 0, 7, 5, 0, 0,          // level: a struct, one child: int 7, name
                                                        // 5 (3 bytes, LSB first)
        0x88, 0, 0,                                     // anim
        0x88, 0, 0,                                     // time array
        0xA0, 0, 0,                                     // pause array: an empty array
        0xA0, 0, 0, 0xA0, 0, 0, 0xA0, 0, 0, 0xA0, 0, 0, // entity arrays
        0xA0, 0, 4,                                     // game's array, oldest element first
        0x30, 0, 0, 0, 1, 0,                            // [0] = 1: key of one byte
        0x10, 's', 0, 1, 0xFF,                          // [-1] = "s": two bytes
        0x20, 0x3F, 0x80, 0, 0, 0x40, 0, 0, 0, 0x40, 0x40, 0, 0, 2, 0, 200, // [200]: three bytes
        0x28, 0x3F, 0xC0, 0, 0, 3, 0, 0, 0x9C, 0x40,                        // [40000]: five bytes
        0x01, 0, 9,                                                         // game: save id 9 in full
        0x18, 0x08, 0x08, 0x08, 0x60,                                       // level 1, anim 2, 3, 4, no list
        0x18, 0x08, 0x08, 0x08,                                             // entity arrays 5 to 8
    };
    EXPECT_EQ(SaveSection(), want);

    // Into a fresh instance whose ids differ.
    Scr_TestStartInstance(SV);
    const unsigned int spare = AllocObject(SV);
    const unsigned int spareString = SL_GetString("spare", 0, SV);
    ShutDownLevel();
    OpenForReading(want);
    Scr_LoadPre(SV, 1, file_.get());
    Scr_LoadShutdown(SV);
    EXPECT_EQ(Scr_TestCheckStore(SV, {{spare, 1}}), "");
    EXPECT_EQ(SaveSection(), want);
    const unsigned int loadedGame = FindObject(SV, pub.gameId);
    EXPECT_EQ(GetArraySize(SV, loadedGame), 4u);
    EXPECT_EQ(Scr_EvalVariable(SV, FindVariable(SV, pub.levelId, 5)).u.intValue, 7);
    EXPECT_STREQ(SL_ConvertToString(FindObject(SV, FindArrayVariable(SV, loadedGame, -1)), SV), "s");
    RemoveRefToObject(SV, spare);
    SL_RemoveRefToString(SV, spareString);
}

TEST_F(ScriptSaveTest, ThreadHeadersAndAParkedStack)
{
    // level.(6) = a notify thread without a name; level.(7) = a time thread waiting until 0x123456 that
    // holds a parked stack (no position) of one string over a child thread.
    scrVarPub_t& pub = gScrVarPub[SV];
    const unsigned int notifyThread = AllocThread(SV, pub.levelId);
    AddRefToObject(SV, pub.levelId);
    Scr_SetThreadNotifyName(SV, notifyThread, 0);
    const unsigned int timeThread = AllocThread(SV, pub.levelId);
    AddRefToObject(SV, pub.levelId);
    Scr_SetThreadWaitTime(SV, timeThread, 0x123456);
    // The child thread is the time thread's callee: the parked frames hold both local objects.
    const unsigned int child = AllocChildThread(SV, pub.animId, timeThread);
    AddRefToObject(SV, pub.animId);
    AddRefToObject(SV, timeThread);
    VariableValue v;
    v.type = VAR_OBJECT;
    v.u.pointerValue = notifyThread;
    SetVariableValue(SV, GetVariable(SV, pub.levelId, 6), &v);
    v.u.pointerValue = timeThread;
    SetVariableValue(SV, GetVariable(SV, pub.levelId, 7), &v);
    auto* stack =
        static_cast<VariableStackBuffer*>(MT_Alloc(SCR_STACK_HEADER_SIZE + SCR_STACK_ENTRY_SIZE, 1, SV));
    stack->size = 1;
    stack->bufLen = static_cast<uint16_t>(SCR_STACK_HEADER_SIZE + SCR_STACK_ENTRY_SIZE);
    stack->pos = nullptr;
    stack->localId = static_cast<uint16_t>(child);
    stack->time = 9;
    stack->buf[0] = VAR_STRING;
    const unsigned int text = SL_GetString("x", 0, SV);
    std::memcpy(stack->buf + 1, &text, sizeof(unsigned int));
    v.type = VAR_STACK;
    v.u.stackValue = stack;
    SetNewVariableValue(SV, GetVariable(SV, timeThread, OBJECT_STACK(SV)), &v);

    const unsigned int stackName = OBJECT_STACK(SV);
    // clang-format off
    const Bytes expected = {
        0, 0, 0, 0, 0, 11,
        // 1 level: the notify thread (save id 2, in full) and the time thread (3: one more than 2)
        0x88, 0, 2, 0x01, 0, 2, 6, 0, 0, 0x09, 7, 0, 0,
        // 2 the notify thread: self level (1 more than the third newest, 0), no notify name, no children
        0x2A, 0x00, 0, 0,
        // 3 the time thread: self level (equal to the newest), the 24-bit wait time in 4 bytes, and its
        // parked stack: one value, no position, local object 4 (one more than the third newest), time 9
        0x13, 0, 0x12, 0x34, 0x56, 0, 1,
        0x50, 0, 1, 0xFF, 0xFF, 0xFF, 0xFF, 0x28, 9, 0x10, 'x', 0,
        static_cast<uint8_t>(stackName), static_cast<uint8_t>(stackName >> 8), static_cast<uint8_t>(stackName >> 16),
        // 4 the child thread: self anim (5), parent local object 3
        0x0C, 0x50, 0, 0,
        0x88, 0, 0, 0x88, 0, 0, 0xA0, 0, 0,             // 5 anim, 6 time array, 7 pause array
        0xA0, 0, 0, 0xA0, 0, 0, 0xA0, 0, 0, 0xA0, 0, 0, // 8-11 entity arrays
        0x00,                                           // no game variable
        0x40, 0x30, 0x08, 0x08, 0xC0, 0x18, 0x08, 0x08, 0x08,
    };
    // clang-format on
    EXPECT_EQ(SaveSection(), expected);
    EXPECT_EQ(Scr_TestCheckStore(SV, {{child, 1}, {timeThread, 1}}), "");

    Scr_TestStartInstance(SV);
    ShutDownLevel();
    OpenForReading(expected);
    Scr_LoadPre(SV, 1, file_.get());
    Scr_LoadShutdown(SV);
    EXPECT_EQ(SaveSection(), expected);
    const unsigned int loadedTime = FindObject(SV, FindVariable(SV, pub.levelId, 7));
    EXPECT_EQ(GetObjectType(SV, loadedTime), static_cast<unsigned int>(VAR_TIME_THREAD));
    EXPECT_EQ(Scr_GetThreadWaitTime(SV, loadedTime), 0x123456u);
    const VariableStackBuffer* loaded =
        GetVariableValueAddress(SV, FindVariable(SV, loadedTime, OBJECT_STACK(SV)))->stackValue;
    EXPECT_EQ(loaded->pos, nullptr);
    EXPECT_EQ(loaded->time, 9);
    EXPECT_EQ(GetParentLocalId(SV, loaded->localId), loadedTime);
    // The stack holds its frames' local objects again.
    EXPECT_EQ(Scr_TestCheckStore(SV, {{loaded->localId, 1}, {loadedTime, 1}}), "");
}

// ---- restoring running threads -----------------------------------------------------------------------

void PrintCl()
{
    Scr_TestLog().push_back(Scr_TestArgsText(SCRIPTINSTANCE_CLIENT));
}

void NotifyHit(scriptInstance_t inst)
{
    Scr_NotifyNum(inst, 5, 0, SL_GetString("hit", 0, inst), 0);
}

// Threads waiting in every way: a notify loop, a waittillmatch, an endon in a callee, a wait loop over
// an array and a vector, and an entity's waittill.
struct Program
{
    ScrAssembler a;
    ScrAssembler::Label waiter, matcher, outer, ticker, ent;

    explicit Program(scriptInstance_t inst) : a(inst)
    {
        const BuiltinFunction print = inst == SCRIPTINSTANCE_SERVER ? PrintSv : PrintCl;
        waiter = a.NewLabel();
        matcher = a.NewLabel();
        auto inner = a.NewLabel();
        outer = a.NewLabel();
        ticker = a.NewLabel();
        ent = a.NewLabel();
        auto loop = a.NewLabel(), tick = a.NewLabel(), skip = a.NewLabel(), done = a.NewLabel();
        // waiter(tag) { for (;;) { level waittill("ping", x); print(tag, x); } }
        a.Bind(waiter).Params({1}).Op(OP_CreateLocalVariable).U16(2);
        a.Bind(loop)
            .String("ping")
            .Op(OP_Level)
            .Op(OP_Waittill)
            .Op(OP_SafeSetWaittillVariableFieldCached)
            .U8(0);
        a.Op(OP_ClearParams)
            .Op(OP_EvalLocalVariableCached0)
            .Op(OP_EvalLocalVariableCached1)
            .Builtin(print, 2);
        a.Op(OP_DecTop).JumpBack(loop);
        // matcher() { level waittillmatch("m", 2); print("matched"); }
        a.Bind(matcher)
            .Params({})
            .Int(2)
            .String("m")
            .Op(OP_Level)
            .Op(OP_WaittillMatch)
            .U8(1)
            .Op(OP_ClearParams);
        a.String("matched").Builtin(print, 1).Op(OP_DecTop).Op(OP_End);
        // inner() { level endon("stop"); wait 1; print("inner done"); }
        a.Bind(inner).Params({}).String("stop").Op(OP_Level).Op(OP_EndOn).Int(1).Op(OP_Wait);
        a.String("inner done").Builtin(print, 1).Op(OP_DecTop).Op(OP_End);
        // outer() { inner(); print("outer after inner"); }
        a.Bind(outer).Params({}).Call(OP_ScriptFunctionCallNoParams, inner).Op(OP_DecTop);
        a.String("outer after inner").Builtin(print, 1).Op(OP_DecTop).Op(OP_End);
        // ticker() { i = 0; arr = []; do { wait 0.05; arr[i] = i * 10; print("tick", i, arr[i], (1, 2, 3));
        //   level notify("ping", i); level notify("m", i); if (i == 3) level notify("stop"); i++; } while (i
        //   < 6); }
        a.Bind(ticker).Params({}).Op(OP_CreateLocalVariable).U16(1).Op(OP_CreateLocalVariable).U16(2);
        a.Op(OP_GetZero)
            .Op(OP_SetLocalVariableFieldCached)
            .U8(1)
            .Op(OP_EmptyArray)
            .Op(OP_SetLocalVariableFieldCached0);
        a.Bind(tick).Op(OP_GetFloat).F32(0.05f).Op(OP_Wait);
        a.Op(OP_EvalLocalVariableCached1).Int(10).Op(OP_Multiply).Op(OP_EvalLocalVariableCached1);
        a.Op(OP_EvalLocalArrayRefCached0).Op(OP_SetVariableField);
        a.Vector(1, 2, 3).Op(OP_EvalLocalVariableCached1).Op(OP_EvalLocalArrayCached).U8(0);
        a.Op(OP_EvalLocalVariableCached1).String("tick").Builtin(print, 4).Op(OP_DecTop);
        a.Op(OP_PreNotify).Op(OP_EvalLocalVariableCached1).String("ping").Op(OP_Level).Op(OP_Notify);
        a.Op(OP_PreNotify).Op(OP_EvalLocalVariableCached1).String("m").Op(OP_Level).Op(OP_Notify);
        a.Op(OP_EvalLocalVariableCached1).Int(3).Op(OP_Equality).JumpTo(OP_JumpOnFalse, skip);
        a.Op(OP_PreNotify).String("stop").Op(OP_Level).Op(OP_Notify);
        a.Bind(skip).Op(OP_EvalLocalVariableRefCached).U8(1).Op(OP_Inc).Op(OP_SetVariableField);
        a.Op(OP_EvalLocalVariableCached1).Int(6).Op(OP_Less).JumpTo(OP_JumpOnFalse, done).JumpBack(tick);
        a.Bind(done).String("ticker done").Builtin(print, 1).Op(OP_DecTop).Op(OP_End);
        // ent() { self waittill("hit"); print("hit"); }
        a.Bind(ent).Params({}).String("hit").Op(OP_Self).Op(OP_Waittill).Op(OP_ClearParams);
        a.String("hit").Builtin(print, 1).Op(OP_DecTop).Op(OP_End);
        a.Install();
    }
};

// The client's script time runs three times as fast: its run has more frames.
int Frames(scriptInstance_t inst)
{
    return inst == SCRIPTINSTANCE_SERVER ? 12 : 40;
}
constexpr int SAVE_AFTER = 2;
constexpr int HIT_AT = 8;

void RunFrame(scriptInstance_t inst, int frame)
{
    Scr_TestLog().push_back("frame " + std::to_string(frame));
    if (frame == HIT_AT)
        NotifyHit(inst);
    Scr_IncTime(inst);
}

std::string GameScore(scriptInstance_t inst)
{
    const unsigned int game = FindObject(inst, gScrVarPub[inst].gameId);
    const unsigned int id = FindVariable(inst, game, SL_GetString("score", 0, inst));
    return id ? std::to_string(Scr_EvalVariable(inst, id).u.intValue) : "none";
}

// How many live objects there are of each type and reference count.
std::map<std::pair<unsigned int, unsigned int>, int> ObjectCensus(scriptInstance_t inst)
{
    std::map<std::pair<unsigned int, unsigned int>, int> census;
    for (unsigned int id = 1; id < g_variableLayout[inst].parentSize; ++id)
        if (!IsObjectFree(inst, id))
            ++census[{GetObjectType(inst, id), GetRefCount(inst, id)}];
    return census;
}

void ScriptSaveTest::RestoreRunningThreads(scriptInstance_t inst)
{
    Scr_AllocGameVariable(inst);
    VariableValue score;
    score.type = VAR_INT;
    score.u.intValue = 12;
    SetVariableValue(
        inst, GetVariable(inst, FindObject(inst, gScrVarPub[inst].gameId), SL_GetString("score", 0, inst)),
        &score);
    SL_RemoveRefToString(inst, SL_FindString("score", inst));
    unsigned short tickerThread = 0;
    std::vector<std::string> ranOn, restored;
    {
        Program p(inst);
        Scr_AddString("first", inst);
        Scr_FreeThread(Scr_ExecThread(inst, p.a.Handle(p.waiter), 1), inst);
        Scr_AddString("second", inst);
        Scr_FreeThread(Scr_ExecThread(inst, p.a.Handle(p.waiter), 1), inst);
        Run(p.a, p.matcher, inst);
        Run(p.a, p.outer, inst);
        Scr_FreeThread(Scr_ExecEntThreadNum(inst, 5, 0, p.a.Handle(p.ent), 0, 0), inst);
        // The game holds the ticker's thread and names it in its own records.
        tickerThread = Scr_ExecThread(inst, p.a.Handle(p.ticker), 0);
        for (int frame = 1; frame <= SAVE_AFTER; ++frame)
            RunFrame(inst, frame);
        BeginWriting();
        Scr_SavePre(inst, 1);
        const unsigned short savedTicker = Scr_ConvertThreadToSave(tickerThread, inst);
        EXPECT_NE(savedTicker, 0);
        Scr_SavePost(file_.get(), inst);
        const auto saved = ObjectCensus(inst);
        Scr_SaveShutdown(inst, true);
        MemFile_StartSegment(file_.get(), -1);
        Scr_TestLog().clear();
        for (int frame = SAVE_AFTER + 1; frame <= Frames(inst); ++frame)
            RunFrame(inst, frame);
        Scr_TestLog().push_back("score " + GameScore(inst));
        Scr_FreeThread(tickerThread, inst);
        ranOn = Scr_TestLog();
        Scr_TestLog().clear();
        EXPECT_EQ(Scr_CheckVariableStore(inst, nullptr, nullptr, nullptr), std::string());

        // A later run: new ids for objects and strings, a program at another address.
        Scr_TestStartInstance(inst);
        for (int i = 0; i < 7; ++i)
            AllocObject(inst);
        SL_GetString("pushes the string ids along", 0, inst);
        Program again(inst);
        ShutDownLevel(inst);
        MemFile_InitForReading(file_.get(), false, false);
        Scr_LoadPre(inst, 1, file_.get());
        tickerThread = Scr_ConvertThreadFromLoad(savedTicker, inst);
        Scr_LoadShutdown(inst);
        EXPECT_EQ(Scr_CheckVariableStore(inst, nullptr, nullptr, nullptr), std::string());
        auto loaded = ObjectCensus(inst);
        loaded[{VAR_STRUCT, 0}] -= 7;
        EXPECT_EQ(loaded, saved) << "every object comes back with its references";
        Scr_TestLog().clear();
        for (int frame = SAVE_AFTER + 1; frame <= Frames(inst); ++frame)
            RunFrame(inst, frame);
        Scr_TestLog().push_back("score " + GameScore(inst));
        Scr_FreeThread(tickerThread, inst);
        restored = Scr_TestLog();
    }
    EXPECT_EQ(restored, ranOn);
    // The run covered what it means to: the endon in the callee, the match, the entity and the end.
    const std::string all = [&]
    {
        std::string s;
        for (const std::string& line : ranOn)
            s += line + "\n";
        return s;
    }();
    EXPECT_NE(all.find("outer after inner"), std::string::npos) << all;
    EXPECT_EQ(all.find("inner done"), std::string::npos) << all;
    EXPECT_NE(all.find("matched"), std::string::npos) << all;
    EXPECT_NE(all.find("hit"), std::string::npos) << all;
    EXPECT_NE(all.find("second 5"), std::string::npos) << all;
    EXPECT_NE(all.find("ticker done"), std::string::npos) << all;
    EXPECT_NE(all.find("score 12"), std::string::npos) << all;
}

TEST_F(ScriptSaveTest, RestoredThreadsBehaveAsIfTheyHadRunOn)
{
    RestoreRunningThreads(SCRIPTINSTANCE_SERVER);
}

TEST_F(ScriptSaveTest, RestoredClientThreadsBehaveAsIfTheyHadRunOn)
{
    RestoreRunningThreads(SCRIPTINSTANCE_CLIENT);
}

} // namespace

// ---- refused sections ------------------------------------------------------------------------------------

namespace
{

// A section of five objects: 1 level, 2 anim, 3 time array (structs), 4 pause array, and 5 (a struct
// unless given); root references are written in full, which a reader takes from any history.
Bytes Section(const Bytes& levelChildren, const Bytes& record5 = {0x88, 0, 0}, const Bytes& roots = {},
              const Bytes& time = {0, 0, 0, 0}, const Bytes& timeArray = {0x88, 0, 0})
{
    Bytes b = time;
    b.insert(b.end(), {0, 5, 0x88});
    b.insert(b.end(), levelChildren.begin(), levelChildren.end());
    b.insert(b.end(), {0x88, 0, 0});
    b.insert(b.end(), timeArray.begin(), timeArray.end());
    b.insert(b.end(), {0xA0, 0, 0});
    b.insert(b.end(), record5.begin(), record5.end());
    b.push_back(0x00); // no game variable
    const Bytes standard = {0, 0, 1, 0, 0, 2, 0, 0, 3, 0, 0, 4, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
    const Bytes& r = roots.empty() ? standard : roots;
    b.insert(b.end(), r.begin(), r.end());
    return b;
}

// Level's one child: value bytes, then name 5.
Bytes OneChild(Bytes value)
{
    Bytes b = {0, 1};
    b.insert(b.end(), value.begin(), value.end());
    b.insert(b.end(), {5, 0, 0});
    return b;
}

// A stack of no values at pos over local object 5.
Bytes StackAt(int32_t pos)
{
    const auto p = static_cast<uint32_t>(pos);
    return {0x50,
            0,
            0,
            static_cast<uint8_t>(p >> 24),
            static_cast<uint8_t>(p >> 16),
            static_cast<uint8_t>(p >> 8),
            static_cast<uint8_t>(p),
            0,
            0,
            5,
            0};
}

const Bytes THREAD5 = {0x01, 0, 1, 0, 0}; // a thread of self level, no children

// Object 5 as a thread of self level whose stack is parked on it.
Bytes ParkedOn5(const Bytes& stack)
{
    const unsigned int name = OBJECT_STACK(SCRIPTINSTANCE_SERVER);
    Bytes b = {0x01, 0, 1, 0, 1};
    b.insert(b.end(), stack.begin(), stack.end());
    b.insert(b.end(),
             {static_cast<uint8_t>(name), static_cast<uint8_t>(name >> 8), static_cast<uint8_t>(name >> 16)});
    return b;
}

} // namespace

TEST_F(ScriptSaveTest, SectionsThatCannotBeAreRefusedAndLeaveNothingBehind)
{
    // f() { level waittillmatch("m", 2); }: 0 CheckClearParams, 1 GetByte 2, 3 GetString, 6 Level,
    // 7 WaittillMatch and its operand at 8, 9 ClearParams, 10 End.
    ScrAssembler a(SV);
    auto f = a.NewLabel();
    a.Bind(f).Params({}).Int(2).String("m").Op(OP_Level).Op(OP_WaittillMatch).U8(1).Op(OP_ClearParams);
    a.Op(OP_End);
    a.Install();
    ASSERT_EQ(static_cast<uint8_t>(a.Program()[7]), OP_WaittillMatch);
    ShutDownLevel();
    const std::string prefix = "Scr_LoadPre: ";
    struct Case
    {
        const char* message; // empty: loads
        Bytes section;
    };
    const Case cases[] = {
        {"", Section({0, 0})},
        {"", Section(OneChild({0x48, 0, 0, 0, 0}))},  // a function at the first instruction
        {"", Section({0, 0}, ParkedOn5(StackAt(8)))}, // at the waittillmatch operand
        {"", Section({0, 0}, ParkedOn5(StackAt(10)))},
        {"", Section({0, 0}, ParkedOn5(StackAt(-1)))}, // parked: no position
        {"stack outside a wait", Section(OneChild(StackAt(8)), THREAD5)},
        // Time 7 of the time array holds an empty array, then an int.
        {"bad time list", Section({0, 0}, THREAD5, {}, {0, 0, 0, 0}, {0x88, 0, 1, 0x01, 0, 4, 7, 0, 0})},
        {"bad time list",
         Section({0, 0}, THREAD5, {}, {0, 0, 0, 0}, {0x88, 0, 1, 0x30, 0, 0, 0, 1, 7, 0, 0})},
        {"bad object count 24574", {0, 0, 0, 0, 0x5F, 0xFE}},
        {"bad script time 16777216", Section({0, 0}, {0x88, 0, 0}, {}, {1, 0, 0, 0})},
        {"code position 65536 is outside the program", Section(OneChild({0x48, 0, 1, 0, 0}))},
        {"code position -5 is outside the program", Section(OneChild({0x48, 0xFF, 0xFF, 0xFF, 0xFB}))},
        {"code position -1 is outside the program", Section(OneChild({0x48, 0xFF, 0xFF, 0xFF, 0xFF}))},
        {"code position 2 is not an instruction", Section(OneChild({0x48, 0, 0, 0, 2}))},
        {"code position 2 is not an instruction", Section(OneChild(StackAt(2)), THREAD5)},
        {"code position 0 is not an instruction", Section(OneChild(StackAt(0)), THREAD5)},
        {"bad value type 13", Section(OneChild({0x68}))},
        {"bad value type 31", Section(OneChild({0xF8}))},
        {"code position outside a stack", Section(OneChild({0x38, 0, 0, 0, 0}))},
        {"call marker outside a stack", Section(OneChild({0x40}))},
        {"save id 6 past the 5 objects", Section(OneChild({0x01, 0, 6}))},
        {"bad reference kind 2", Section(OneChild({0x02}))},
        {"missing object", Section(OneChild({0x01, 0, 0}))},
        {"stack of 4096 values", Section(OneChild({0x50, 0x10, 0}), THREAD5)},
        {"stack of a struct", Section(OneChild(StackAt(8)))},
        {"stack inside a stack", Section(OneChild({0x50, 0, 1, 0, 0, 0, 8, 0, 0, 5, 0, 0x50}), THREAD5)},
        {"stack without local variables", Section(OneChild({0x50, 0, 0, 0, 0, 0, 8, 0, 0, 0, 0}))},
        {"stack frames without local variables",
         Section(OneChild({0x50, 0, 1, 0, 0, 0, 8, 0, 0, 5, 0, 0x38, 0, 0, 0, 10}), THREAD5)},
        {"variable 5 saved twice", Section({0, 2, 0x00, 5, 0, 0, 0x00, 5, 0, 0})},
        {"bad array key kind 7", Section({0, 0}, {0xA0, 0, 1, 0x00, 0x07})},
        {"bad array key kind 12", Section({0, 0}, {0xA0, 0, 1, 0x00, 0x0C})},
        {"bad array index 2147483647", Section({0, 0}, {0xA0, 0, 1, 0x00, 3, 0x7F, 0xFF, 0xFF, 0xFF})},
        {"bad object type 18", Section({0, 0}, {0x90, 0, 0})},
        {"bad object type 0", Section({0, 0}, {0x00, 0, 0})},
        {"bad object kind 6", Section({0, 0}, {0x06, 0, 0})},
        {"thread without self", Section({0, 0}, {0x01, 0, 0, 0, 0})},
        {"bad wait time 16777216", Section({0, 0}, {0x03, 0, 1, 1, 0, 0, 0, 0, 0})},
        {"bad optional string 2", Section({0, 0}, {0x02, 0, 1, 2})},
        {"bad entity class 7", Section({0, 0}, {0x98, 0, 5, 0, 7, 0, 0})},
        {"child thread chain too long", Section({0, 0}, {0x04, 0, 1, 0, 0, 5, 0, 0})},
        {"bad freed entity list",
         Section({0, 0}, {0x05, 0, 5, 0, 0},
                 {0, 0, 1, 0, 0, 2, 0, 0, 3, 0, 0, 4, 0, 0, 5, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0})},
        {"bad freed entity list", Section({0, 0}, {0x88, 0, 0}, {0, 0, 1, 0, 0, 2, 0, 0, 3, 0, 0, 4, 0, 0,
                                                                 5, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0})},
        {"bad level objects", Section({0, 0}, {0x88, 0, 0}, {0, 0, 0, 0, 0, 2, 0, 0, 3, 0, 0, 4, 0, 0,
                                                             0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0})},
        {"bad level objects", Section({0, 0}, {0x88, 0, 0}, {0, 0, 1, 0, 0, 2, 0, 0, 4, 0, 0, 3, 0, 0,
                                                             0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0})},
        {"bad entity array", Section({0, 0}, {0x88, 0, 0}, {0, 0, 1, 0, 0, 2, 0, 0, 3, 0, 0, 4, 0, 0,
                                                            0, 0, 0, 5, 0, 0, 0, 0, 0, 0, 0, 0, 0})},
    };
    const scrMemTreeGlob_t& tree = gScrMemTreeGlob[SV];
    for (const Case& c : cases)
    {
        unsigned int objects = 0, children = 0;
        ASSERT_STREQ(Scr_CheckVariableStore(SV, &objects, &children, nullptr), "");
        uint16_t heads[MEMORY_NODE_BITS_MAX + 1];
        std::memcpy(heads, tree.head, sizeof(heads));
        OpenForReading(c.section);
        const CaughtComError caught = CatchComError([&] { Scr_LoadPre(SV, 1, file_.get()); });
        if (!*c.message)
        {
            // A load replaces the class entity arrays: what the abandoned load held goes with it.
            EXPECT_FALSE(caught.raised) << caught.message;
            Scr_AbandonLoad(SV);
            EXPECT_STREQ(Scr_CheckVariableStore(SV, nullptr, nullptr, nullptr), "");
            continue;
        }
        EXPECT_TRUE(caught.raised) << c.message;
        EXPECT_EQ(caught.code, ERR_DROP) << c.message;
        EXPECT_EQ(caught.message, prefix + c.message);
        unsigned int objectsAfter = 0, childrenAfter = 0;
        EXPECT_STREQ(Scr_CheckVariableStore(SV, &objectsAfter, &childrenAfter, nullptr), "") << c.message;
        EXPECT_EQ(objectsAfter, objects) << c.message;
        EXPECT_EQ(childrenAfter, children) << c.message;
        EXPECT_EQ(std::memcmp(heads, tree.head, sizeof(heads)), 0) << "memory left behind: " << c.message;
        EXPECT_EQ(gScrVarPub[SV].timeArrayId, 0u) << c.message;
    }
}

TEST_F(ScriptSaveTest, AWaitingThreadIsRefusedWhereNoWaitCouldHaveLeftIt)
{
    // f() { wait 1; wait 6; }: 0 CheckClearParams, 1 GetByte 1, 3 Wait, 4 GetByte 6, 6 Wait, 7 End.
    ScrAssembler a(SV);
    auto f = a.NewLabel();
    a.Bind(f).Params({}).Int(1).Op(OP_Wait).Int(6).Op(OP_Wait).Op(OP_End);
    a.Install();
    ASSERT_EQ(static_cast<uint8_t>(a.Program()[6]), OP_Wait);
    ShutDownLevel();
    // Object 5 is a thread of self level waiting for time 7 in the time list, object 6; its stack is empty.
    const auto section = [](int32_t pos)
    {
        Bytes b = {0, 0, 0, 0, 0, 6, 0x88, 0, 0, 0x88, 0, 0, 0x88, 0, 1, 0x01, 0, 6, 7, 0, 0, 0xA0, 0, 0};
        b.insert(b.end(), {0x03, 0, 1, 0, 0, 0, 7, 0, 0, 0xA0, 0, 1});
        const Bytes stack = StackAt(pos);
        b.insert(b.end(), stack.begin(), stack.end());
        b.insert(b.end(), {0x05, 0, 5, 0x00});
        b.insert(b.end(), {0, 0, 1, 0, 0, 2, 0, 0, 3, 0, 0, 4, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0});
        return b;
    };
    const struct
    {
        int32_t pos;
        bool loads;
    } cases[] = {
        {4, true},  // after the first wait
        {7, true},  // after the second
        {6, false}, // the second wait, with no time on the stack to pop
        {1, false},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE("position " + std::to_string(c.pos));
        unsigned int objects = 0, children = 0;
        ASSERT_STREQ(Scr_CheckVariableStore(SV, &objects, &children, nullptr), "");
        OpenForReading(section(c.pos));
        const CaughtComError caught = CatchComError([&] { Scr_LoadPre(SV, 1, file_.get()); });
        if (c.loads)
        {
            EXPECT_FALSE(caught.raised) << caught.message;
            Scr_AbandonLoad(SV);
            EXPECT_STREQ(Scr_CheckVariableStore(SV, nullptr, nullptr, nullptr), "");
            continue;
        }
        EXPECT_TRUE(caught.raised);
        EXPECT_EQ(caught.code, ERR_DROP);
        EXPECT_EQ(caught.message, "Scr_LoadPre: bad time list");
        unsigned int objectsAfter = 0, childrenAfter = 0;
        EXPECT_STREQ(Scr_CheckVariableStore(SV, &objectsAfter, &childrenAfter, nullptr), "");
        EXPECT_EQ(objectsAfter, objects);
        EXPECT_EQ(childrenAfter, children);
        EXPECT_EQ(gScrVarPub[SV].timeArrayId, 0u);
    }
}

TEST_F(ScriptSaveTest, ARunningSystemOrACutSectionIsRefused)
{
    OpenForReading(Section({0, 0}));
    EXPECT_COM_ERROR(ERR_DROP, "Scr_LoadPre: script system is running", Scr_LoadPre(SV, 1, file_.get()));
    ShutDownLevel();
    Bytes cut = Section(OneChild({0x10, 'a', 'b'}));
    cut.resize(16);
    OpenForReading(cut);
    // The stream's zero runs end at the buffer's end; what is cut reads as zeros up to there.
    const CaughtComError caught = CatchComError([&] { Scr_LoadPre(SV, 1, file_.get()); });
    EXPECT_TRUE(caught.raised);
    EXPECT_EQ(caught.code, ERR_DROP);
    EXPECT_EQ(gScrVarPub[SV].timeArrayId, 0u);

    // The client's memory tree has no block for a stack of 2,048 values: refused before it is asked.
    constexpr scriptInstance_t CL = SCRIPTINSTANCE_CLIENT;
    ShutDownLevel(CL);
    unsigned int objects = 0;
    ASSERT_STREQ(Scr_CheckVariableStore(CL, &objects, nullptr, nullptr), "");
    OpenForReading(Section(OneChild({0x50, 0x08, 0x00, 0xFF, 0xFF, 0xFF, 0xFF, 0, 0, 5, 0}), THREAD5));
    EXPECT_COM_ERROR(ERR_DROP, "Scr_LoadPre: stack of 2048 values", Scr_LoadPre(CL, 1, file_.get()));
    unsigned int objectsAfter = 0;
    ASSERT_STREQ(Scr_CheckVariableStore(CL, &objectsAfter, nullptr, nullptr), "");
    EXPECT_EQ(objectsAfter, objects);
}

TEST_F(ScriptSaveTest, AnObjectOnlyTheGameNamesIsSavedAndOneOnlyTheMapHeldIsFreed)
{
    // A struct with a field that no root reaches; the game holds it and names it in its records.
    const unsigned int held = AllocObject(SV);
    VariableValue v;
    v.type = VAR_INT;
    v.u.intValue = 3;
    SetVariableValue(SV, GetVariable(SV, held, 8), &v);
    BeginWriting();
    Scr_SavePre(SV, 1);
    const unsigned int before = gScrVarPub[SV].savecount;
    const unsigned short saveId = Scr_ConvertThreadToSave(static_cast<unsigned short>(held), SV);
    EXPECT_EQ(saveId, before + 1);
    EXPECT_EQ(Scr_ConvertThreadToSave(0, SV), 0);
    Scr_SavePost(file_.get(), SV);
    MemFile_StartSegment(file_.get(), -1);
    Bytes section = LogicalBytes();
    ASSERT_GT(section.size(), 6u);
    EXPECT_EQ(section[5], before + 1) << "the record count includes it";

    Scr_TestStartInstance(SV);
    ShutDownLevel();
    OpenForReading(section);
    Scr_LoadPre(SV, 1, file_.get());
    const unsigned int restored = Scr_ConvertThreadFromLoad(saveId, SV);
    EXPECT_EQ(Scr_ConvertThreadFromLoad(0, SV), 0);
    EXPECT_COM_ERROR(ERR_DROP, "Scr_ConvertThreadFromLoad: save id 99 past the 9 objects",
                     Scr_ConvertThreadFromLoad(99, SV));
    Scr_LoadShutdown(SV);
    ASSERT_FALSE(IsObjectFree(SV, restored));
    EXPECT_EQ(GetRefCount(SV, restored), 0u) << "only the game's reference is left";
    EXPECT_EQ(Scr_EvalVariable(SV, FindVariable(SV, restored, 8)).u.intValue, 3);
    EXPECT_EQ(Scr_TestCheckStore(SV, {{restored, 1}}), "");
    RemoveRefToObject(SV, restored);

    // Not named by the game this time: nothing but the map held it.
    ShutDownLevel();
    OpenForReading(section);
    Scr_LoadPre(SV, 1, file_.get());
    const unsigned int unnamed = gScrVarPub[SV].saveIdMapRev[saveId];
    Scr_LoadShutdown(SV);
    EXPECT_TRUE(IsObjectFree(SV, unnamed));
    EXPECT_EQ(Scr_TestCheckStore(SV), "");
}

TEST_F(ScriptSaveTest, ClientKeysFollowTheClientsNodeCount)
{
    // On the client, object keys start at 2^14: level.(4) = [level: 1, "k": 2, -70000: 3].
    constexpr scriptInstance_t CL = SCRIPTINSTANCE_CLIENT;
    scrVarPub_t& pub = gScrVarPub[CL];
    const unsigned int array = Scr_AllocArray(CL);
    VariableValue v;
    v.type = VAR_OBJECT;
    v.u.pointerValue = array;
    SetVariableValue(CL, GetVariable(CL, pub.levelId, 4), &v);
    v.type = VAR_INT;
    v.u.intValue = 1;
    SetVariableValue(CL, GetObjectVariable(CL, array, pub.levelId), &v);
    v.u.intValue = 2;
    const unsigned int k = SL_GetString("k", 0, CL);
    SetVariableValue(CL, GetVariable(CL, array, k), &v);
    SL_RemoveRefToString(CL, k);
    v.u.intValue = 3;
    SetVariableValue(CL, GetArrayVariable(CL, array, -70000), &v);
    const Bytes saved = SaveSection(CL);
    // Level 1 holds the array, save id 2 in full (no entry of the fresh history is 1 or 2); its keys:
    // the level by reference (one more than the second newest entry, 0: code 3), the string, then
    // -70000 in four bytes.
    const Bytes level = {0x88, 0, 1, 0x01, 0, 2, 4, 0, 0};
    // clang-format off
    const Bytes elements = {
        0xA0, 0, 3,
        0x30, 0, 0, 0, 1, 0x05 + 8 * 3,
        0x30, 0, 0, 0, 2, 4, 'k', 0,
        0x30, 0, 0, 0, 3, 3, 0xFF, 0xFE, 0xEE, 0x90,
    };
    // clang-format on
    ASSERT_GT(saved.size(), 6 + level.size() + elements.size());
    EXPECT_EQ(Bytes(saved.begin() + 6, saved.begin() + 6 + level.size()), level);
    EXPECT_EQ(Bytes(saved.begin() + 6 + level.size(), saved.begin() + 6 + level.size() + elements.size()),
              elements);

    Scr_TestStartInstance(CL);
    ShutDownLevel(CL);
    OpenForReading(saved);
    Scr_LoadPre(CL, 1, file_.get());
    Scr_LoadShutdown(CL);
    EXPECT_EQ(Scr_TestCheckStore(CL), "");
    EXPECT_EQ(SaveSection(CL), saved);
    const unsigned int loaded = FindObject(CL, FindVariable(CL, pub.levelId, 4));
    EXPECT_EQ(Scr_EvalVariable(CL, FindObjectVariable(CL, loaded, pub.levelId)).u.intValue, 1);
    EXPECT_EQ(Scr_EvalVariable(CL, FindArrayVariable(CL, loaded, -70000)).u.intValue, 3);
}

TEST_F(ScriptSaveTest, AFullMemoryTreeRefusesTheSectionInsteadOfStoppingTheGame)
{
    constexpr scriptInstance_t CL = SCRIPTINSTANCE_CLIENT;
    ShutDownLevel(CL);
    // Take every free block of the client's memory tree.
    struct Block
    {
        unsigned int node;
        int bytes;
    };
    std::vector<Block> taken;
    const scrMemTreeGlob_t& tree = gScrMemTreeGlob[CL];
    for (;;)
    {
        int k = MT_NodeBits(CL);
        while (k >= 0 && !tree.head[k])
            --k;
        if (k < 0)
            break;
        // One allocation is smaller than the node count in bytes.
        const int bytes = std::min(12 << k, (1 << MT_NodeBits(CL)) - 1);
        taken.push_back({MT_AllocIndex(CL, bytes, 0), bytes});
    }
    ASSERT_FALSE(taken.empty());
    OpenForReading(Section(OneChild({0x20, 0x3F, 0x80, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0})));
    EXPECT_COM_ERROR(ERR_DROP, "Scr_LoadPre: no script memory for 16 bytes", Scr_LoadPre(CL, 1, file_.get()));
    for (const Block& b : taken)
        MT_FreeIndex(CL, b.node, b.bytes);
    EXPECT_STREQ(Scr_CheckVariableStore(CL, nullptr, nullptr, nullptr), "");
}
