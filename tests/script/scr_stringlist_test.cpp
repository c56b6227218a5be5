// Canonical strings: hashing, references, users, chains, lower case, file names and the table's limit.
#include "script/scr_memorytree.h"
#include "script/scr_stringlist.h"
#include "support/test_support.h"

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace
{
// Runs the script string table of the server and client instances through lookups, counted
// references, user bits, chained buckets, lower-case forms, joins and file names. Both tables are
// initialised after the base set-up, so a test can count on an empty table, whose free list holds
// HASH_ENTRY_COUNT - 1 entries. Tests take ids with the SL_Get calls, watch the reference count
// and user bits through the helpers, and often look into the hash table itself to see where a
// string landed. Several end by measuring the free list again, which shows whether a removal gave
// its entry back.
class StringListTest : public EngineTest
{
  protected:
    void SetUp() override
    {
        EngineTest::SetUp();
        SL_Init(SCRIPTINSTANCE_SERVER);
        SL_Init(SCRIPTINSTANCE_CLIENT);
    }

    static unsigned int RefCount(scriptInstance_t inst, unsigned int id)
    {
        return RefString_RefCount(GetRefString(inst, id));
    }

    static unsigned int Users(scriptInstance_t inst, unsigned int id)
    {
        return RefString_User(GetRefString(inst, id));
    }

    // The length passed on counts the terminator, so "abc" is hashed as 4 bytes. The tests use the
    // result directly as an index into the hash table.
    static unsigned int Hash(const std::string& text)
    {
        return Scr_GetHashCode(text.c_str(), static_cast<unsigned int>(text.size() + 1));
    }

    // A second text of the same bucket as `text`.
    static std::string Collide(const std::string& text)
    {
        unsigned int target = Hash(text);
        // The search has no upper bound and ends at the first of "c0", "c1", ... that hashes to
        // the target. The text itself is ruled out, since it would trivially match its own hash.
        for (int i = 0;; ++i)
        {
            std::string candidate = "c" + std::to_string(i);
            if (candidate != text && Hash(candidate) == target)
                return candidate;
        }
    }

    // Walks the free list by index from entry 0, which is the list's head and holds no string.
    // Index 0 also ends the list, so an empty table gives HASH_ENTRY_COUNT - 1 and a full one
    // gives 0.
    static int FreeListLength(scriptInstance_t inst)
    {
        const HashEntry* table = gScrStringGlob[inst].hashTable;
        int count = 0;
        for (unsigned int i = table[0].status_next & HASH_NEXT_MASK; i;
             i = table[i].status_next & HASH_NEXT_MASK)
            ++count;
        return count;
    }
};

TEST_F(StringListTest, HashOfTheTextWithItsTerminator)
{
    EXPECT_EQ(Hash("abc"), 12094u);
    // With nothing but the terminator the sum is 0, and the added 1 makes the bucket 1, which
    // keeps strings away from entry 0.
    EXPECT_EQ(Hash(""), 1u);
    // 255 characters and the terminator make 256 bytes. Two different letters give the same 65
    // here, so at this length the characters no longer decide the hash.
    EXPECT_EQ(Hash(std::string(255, 'x')), 65u);
    EXPECT_EQ(Hash(std::string(255, 'y')), 65u);
    // Every length below the long-text rule, with bytes above 127 counted as negative.
    std::string text;
    // On pass n the text has n characters, so the last pass hashes 254 characters and a
    // terminator, 255 bytes, one short of the long-text case above.
    for (int n = 0; n < 255; ++n)
    {
        unsigned int expected = 0;
        for (char ch : text)
            expected = expected * 31 + static_cast<unsigned int>(static_cast<signed char>(ch));
        // The last multiplication by 31 stands for the terminator, which adds zero. The sum wraps
        // as an unsigned 32-bit number before the modulus is taken.
        EXPECT_EQ(Hash(text), expected * 31 % HASH_BUCKET_MODULUS + 1) << n;
        // The first byte is 200, which counts as -56 in the sum. At n = 216 the byte is 0 (216 *
        // 37 + 200 = 8192), so the longer texts also hold a NUL in the middle.
        text.push_back(static_cast<char>(n * 37 + 200));
    }
}

TEST_F(StringListTest, EqualTextsShareOneCountedString)
{
    // With user 0 a call takes a plain reference, so two calls for the same text give one id with
    // a count of 2. The find calls leave the count alone, and a caller who wants to keep a found
    // id must add a reference.
    unsigned int id = SL_GetString("abc", 0, SCRIPTINSTANCE_SERVER);
    EXPECT_NE(id, 0u);
    EXPECT_EQ(SL_GetString("abc", 0, SCRIPTINSTANCE_SERVER), id);
    EXPECT_EQ(RefCount(SCRIPTINSTANCE_SERVER, id), 2u);
    EXPECT_EQ(SL_FindString("abc", SCRIPTINSTANCE_SERVER), id);
    EXPECT_EQ(RefCount(SCRIPTINSTANCE_SERVER, id), 2u);
    EXPECT_STREQ(SL_ConvertToString(id, SCRIPTINSTANCE_SERVER), "abc");
    EXPECT_EQ(SL_GetStringLen(SCRIPTINSTANCE_SERVER, id), 3);
    // Going from id to text and back works because the argument is the pointer to the stored text
    // itself.
    EXPECT_EQ(SL_ConvertFromString(SCRIPTINSTANCE_SERVER, SL_ConvertToString(id, SCRIPTINSTANCE_SERVER)), id);

    // The instances keep separate tables.
    EXPECT_EQ(SL_FindString("abc", SCRIPTINSTANCE_CLIENT), 0u);

    // The first removal takes the count from 2 to 1 and the string stays findable. The second
    // takes it to 0, which frees the string and returns its entry.
    SL_RemoveRefToString(SCRIPTINSTANCE_SERVER, id);
    EXPECT_EQ(SL_FindString("abc", SCRIPTINSTANCE_SERVER), id);
    SL_RemoveRefToString(SCRIPTINSTANCE_SERVER, id);
    EXPECT_EQ(SL_FindString("abc", SCRIPTINSTANCE_SERVER), 0u);
    EXPECT_EQ(FreeListLength(SCRIPTINSTANCE_SERVER), HASH_ENTRY_COUNT - 1);
}

TEST_F(StringListTest, AUserBitHoldsOneReference)
{
    unsigned int id = SL_GetString("level_name", 1, SCRIPTINSTANCE_SERVER);
    // User 1 already has its bit set, so asking again adds no reference. That lets one shutdown
    // call release the string however many times the user asked for it.
    EXPECT_EQ(SL_GetString("level_name", 1, SCRIPTINSTANCE_SERVER), id);
    EXPECT_EQ(RefCount(SCRIPTINSTANCE_SERVER, id), 1u);
    EXPECT_EQ(Users(SCRIPTINSTANCE_SERVER, id), 1u);
    Scr_ShutdownGameStrings(SCRIPTINSTANCE_SERVER);
    EXPECT_EQ(SL_FindString("level_name", SCRIPTINSTANCE_SERVER), 0u);
}

TEST_F(StringListTest, DroppingAndHandingOverUsers)
{
    // The count runs 1 for user 1, 2 when user 2 joins, still 2 when user 2 is added again, and 3
    // with the plain reference. Shutting down user 2 takes it back to 2.
    unsigned int id = SL_GetString("tag_origin", 1, SCRIPTINSTANCE_SERVER);
    SL_AddUser(id, 2, SCRIPTINSTANCE_SERVER);
    SL_AddUser(id, 2, SCRIPTINSTANCE_SERVER);
    SL_AddRefToString(id, SCRIPTINSTANCE_SERVER);
    EXPECT_EQ(RefCount(SCRIPTINSTANCE_SERVER, id), 3u);
    SL_ShutdownSystem(SCRIPTINSTANCE_SERVER, 2);
    EXPECT_EQ(RefCount(SCRIPTINSTANCE_SERVER, id), 2u);
    // Moving user 1's bit to user 4, which was not set, carries the reference along, so the count
    // stays at 2 while the user bits change from 1 to 4.
    SL_TransferSystem(1, 4, SCRIPTINSTANCE_SERVER);
    EXPECT_EQ(RefCount(SCRIPTINSTANCE_SERVER, id), 2u);
    EXPECT_EQ(Users(SCRIPTINSTANCE_SERVER, id), 4u);

    // The caller's reference becomes the user's when the bit is new, and is dropped when it is not.
    SL_TransferRefToUser(SCRIPTINSTANCE_SERVER, id, 4);
    // User 4 already held the string, so the plain reference is dropped and the count goes from 2
    // to 1. User 4's reference is then the last, and its shutdown frees the string.
    EXPECT_EQ(RefCount(SCRIPTINSTANCE_SERVER, id), 1u);
    SL_ShutdownSystem(SCRIPTINSTANCE_SERVER, 4);
    EXPECT_EQ(SL_FindString("tag_origin", SCRIPTINSTANCE_SERVER), 0u);
}

TEST_F(StringListTest, ShutdownOfAUserFreesStringsThatMoveIntoVisitedBuckets)
{
    // Two strings of one chain, both held only by user 8: freeing the head moves the second into the
    // bucket, which the shutdown then visits again.
    std::string first = "sweep_a";
    std::string second = Collide(first);
    unsigned int a = SL_GetString(first.c_str(), 8, SCRIPTINSTANCE_SERVER);
    unsigned int b = SL_GetString(second.c_str(), 8, SCRIPTINSTANCE_SERVER);
    // This string belongs to user 1, so the sweep for user 8 has to pass over it and leave its id
    // findable.
    unsigned int kept = SL_GetString("kept", 1, SCRIPTINSTANCE_SERVER);
    ASSERT_NE(a, b);
    SL_ShutdownSystem(SCRIPTINSTANCE_SERVER, 8);
    EXPECT_EQ(SL_FindString(first.c_str(), SCRIPTINSTANCE_SERVER), 0u);
    EXPECT_EQ(SL_FindString(second.c_str(), SCRIPTINSTANCE_SERVER), 0u);
    EXPECT_EQ(SL_FindString("kept", SCRIPTINSTANCE_SERVER), kept);
}

TEST_F(StringListTest, ChainsKeepIdsWhileStringsMove)
{
    std::string first = "chain_a";
    std::string second = Collide(first);
    unsigned int a = SL_GetString(first.c_str(), 0, SCRIPTINSTANCE_SERVER);
    unsigned int b = SL_GetString(second.c_str(), 0, SCRIPTINSTANCE_SERVER);

    // A lookup moves the found string to its bucket.
    EXPECT_EQ(SL_FindString(second.c_str(), SCRIPTINSTANCE_SERVER), b);
    const HashEntry* table = gScrStringGlob[SCRIPTINSTANCE_SERVER].hashTable;
    // The entry at the hash index is the head of the chain, and u.str is the id of the string that
    // sits there. Finding the second text has put b in that place although a was stored first.
    EXPECT_EQ(table[Hash(first)].u.str, b);
    // This lookup moves a back to the head, so the removal that follows is the removal of a head
    // with one string behind it.
    EXPECT_EQ(SL_FindString(first.c_str(), SCRIPTINSTANCE_SERVER), a);

    // Removing the head of a chain of two moves the second string into the bucket, id unchanged.
    SL_RemoveRefToString(SCRIPTINSTANCE_SERVER, a);
    EXPECT_EQ(table[Hash(first)].u.str, b);
    EXPECT_EQ(SL_FindString(second.c_str(), SCRIPTINSTANCE_SERVER), b);
    EXPECT_EQ(FreeListLength(SCRIPTINSTANCE_SERVER), HASH_ENTRY_COUNT - 2);
    SL_RemoveRefToString(SCRIPTINSTANCE_SERVER, b);
    EXPECT_EQ(FreeListLength(SCRIPTINSTANCE_SERVER), HASH_ENTRY_COUNT - 1);
}

TEST_F(StringListTest, ANewStringTakesItsBucketBackFromAForeignString)
{
    // The second string of a chain sits in the first free entry; a text that hashes to that entry
    // moves it aside.
    std::string first = "owner";
    std::string second = Collide(first);
    unsigned int a = SL_GetString(first.c_str(), 0, SCRIPTINSTANCE_SERVER);
    // The free list's first entry has to be read before the second string is stored, because
    // storing it takes that entry.
    unsigned int spareIndex = gScrStringGlob[SCRIPTINSTANCE_SERVER].hashTable[0].status_next & HASH_NEXT_MASK;
    unsigned int b = SL_GetString(second.c_str(), 0, SCRIPTINSTANCE_SERVER);
    const HashEntry* table = gScrStringGlob[SCRIPTINSTANCE_SERVER].hashTable;
    // The entry is marked movable because its string belongs to another bucket's chain. This is
    // the state the rest of the test depends on, so the test stops here if it does not hold.
    ASSERT_EQ(table[spareIndex].status_next & HASH_STAT_MASK, HASH_STAT_MOVABLE);

    std::string third;
    // Tries "t0", "t1", ... until one hashes to the entry that the second string occupies. The
    // loop ends when third has been filled.
    for (int i = 0; third.empty(); ++i)
    {
        std::string candidate = "t" + std::to_string(i);
        if (Hash(candidate) == spareIndex)
            third = candidate;
    }
    unsigned int c = SL_GetString(third.c_str(), 0, SCRIPTINSTANCE_SERVER);
    // The entry now heads a chain of its own. The second string has moved to another entry, yet
    // the lookups below still give the old ids, since an id does not depend on the entry.
    EXPECT_EQ(table[spareIndex].status_next & HASH_STAT_MASK, HASH_STAT_HEAD);
    EXPECT_EQ(SL_FindString(first.c_str(), SCRIPTINSTANCE_SERVER), a);
    EXPECT_EQ(SL_FindString(second.c_str(), SCRIPTINSTANCE_SERVER), b);
    EXPECT_EQ(SL_FindString(third.c_str(), SCRIPTINSTANCE_SERVER), c);

    // The lookups above left b at the head of its chain with a behind it, so removing b first
    // frees a head again. Then a and c go, and the table must be empty.
    for (unsigned int id : {b, a, c})
        SL_RemoveRefToString(SCRIPTINSTANCE_SERVER, id);
    EXPECT_EQ(FreeListLength(SCRIPTINSTANCE_SERVER), HASH_ENTRY_COUNT - 1);
}

TEST_F(StringListTest, CaseMattersButTheLowercaseFormsFold)
{
    unsigned int lower = SL_GetString("ab", 0, SCRIPTINSTANCE_CLIENT);
    unsigned int upper = SL_GetString("AB", 0, SCRIPTINSTANCE_CLIENT);
    EXPECT_NE(lower, upper);
    // User 0 makes this a second plain reference to "ab". The find on the next line folds the case
    // as well but adds no reference.
    EXPECT_EQ(SL_GetLowercaseString("AB", 0, SCRIPTINSTANCE_CLIENT), lower);
    EXPECT_EQ(SL_FindLowercaseString("aB", SCRIPTINSTANCE_CLIENT), lower);
    // Takes over the caller's reference to "AB" and gives back one to "ab". With the two taken
    // before, "ab" ends at 3, while "AB" loses its last one and is freed.
    EXPECT_EQ(SL_ConvertToLowercase(SCRIPTINSTANCE_CLIENT, upper, 0, 6), lower);
    EXPECT_EQ(SL_FindString("AB", SCRIPTINSTANCE_CLIENT), 0u); // its only reference was consumed
    EXPECT_EQ(RefCount(SCRIPTINSTANCE_CLIENT, lower), 3u);

    std::string tooLong(SL_MAX_LOWERCASE_LEN, 'A');
    // For a text that is too long the find answers 0 without an error, while the get raises a
    // drop.
    EXPECT_EQ(SL_FindLowercaseString(tooLong.c_str(), SCRIPTINSTANCE_CLIENT), 0u);
    // The error message keeps its first 4,095 characters.
    EXPECT_COM_ERROR(ERR_DROP, ("max string length exceeded: \"" + tooLong + "\"").substr(0, MAXPRINTMSG - 1),
                     SL_GetLowercaseString(tooLong.c_str(), 0, SCRIPTINSTANCE_CLIENT));
}

TEST_F(StringListTest, LengthsThatShareALengthByte)
{
    std::string shortText = "abc";
    // With terminators the texts are 4 and 260 bytes long, and 260 - 256 = 4, so both keep the
    // same length byte. The full length therefore has to come from more than that byte.
    std::string longText = "abc" + std::string(256, 'z');
    unsigned int a = SL_GetString(shortText.c_str(), 0, SCRIPTINSTANCE_SERVER);
    unsigned int b = SL_GetString(longText.c_str(), 0, SCRIPTINSTANCE_SERVER);
    EXPECT_NE(a, b);
    EXPECT_EQ(RefString_ByteLen(GetRefString(SCRIPTINSTANCE_SERVER, a)),
              RefString_ByteLen(GetRefString(SCRIPTINSTANCE_SERVER, b)));
    EXPECT_EQ(SL_GetStringLen(SCRIPTINSTANCE_SERVER, a), 3);
    EXPECT_EQ(SL_GetStringLen(SCRIPTINSTANCE_SERVER, b), 259);
    EXPECT_EQ(SL_FindString(longText.c_str(), SCRIPTINSTANCE_SERVER), b);
}

TEST_F(StringListTest, BinaryTextsWithNulsAreSharedByContent)
{
    // The two texts are equal up to and past the first NUL and differ in the third byte. A
    // comparison that stopped at a NUL would take them for the same string.
    const char map[] = {'\x03', '\0', '\x07', '\0', '\x01', '\0'};
    const char other[] = {'\x03', '\0', '\x08', '\0', '\x01', '\0'};
    unsigned int a = SL_GetStringOfSize(SCRIPTINSTANCE_SERVER, map, 0, sizeof(map), 4);
    unsigned int b = SL_GetStringOfSize(SCRIPTINSTANCE_SERVER, map, 0, sizeof(map), 4);
    unsigned int c = SL_GetStringOfSize(SCRIPTINSTANCE_SERVER, other, 0, sizeof(other), 4);
    EXPECT_EQ(a, b);
    EXPECT_NE(a, c);
    // A long query whose length byte equals a short string's, NUL where that string ends: no match, and no
    // read past the short string.
    unsigned int shortId = SL_GetString("ab", 0, SCRIPTINSTANCE_SERVER);
    // The query is 2 + 257 = 259 bytes, and 259 - 256 = 3, the size of "ab" with its terminator.
    // Its third byte is NUL too, so neither the length byte nor the first three bytes tell the two
    // apart.
    std::string longQuery = std::string("ab") + std::string(257, '\0');
    EXPECT_NE(SL_FindStringOfSize(SCRIPTINSTANCE_SERVER, longQuery.data(), 3 + 256), shortId);
}

// A joined string takes its bucket from its parts' kept hashes: it must be the string its text finds,
// and freeing it (found by that kept hash) must leave the table as it was. Parts of every length around
// the long-text rule, with bytes above 127, and an existing text joined again.
TEST_F(StringListTest, JoinedStringsAreTheCanonicalStringsOfTheirText)
{
    const scriptInstance_t inst = SCRIPTINSTANCE_SERVER;
    const int freeBefore = FreeListLength(inst);
    const unsigned int existing = SL_GetString("ab\xe9", 0, inst);
    const unsigned int a = SL_GetString("a", 0, inst), b = SL_GetString("b\xe9", 0, inst);
    // The lengths 1 and 2 leave out the terminators. The joined text was stored before, so the
    // join must return that id and add a reference, which makes 2.
    EXPECT_EQ(SL_GetConcatenatedString(inst, a, 1, b, 2, 0, 15), existing);
    EXPECT_EQ(RefCount(inst, existing), 2u);
    SL_RemoveRefToString(inst, existing);
    std::string text;
    unsigned int id = SL_GetString("", 0, inst);
    for (int n = 1; n < 300; ++n)
    {
        const char c = static_cast<char>(n * 37 + 200);
        // At n = 216 the byte comes out as 0 and is replaced by 1. A NUL would make the piece
        // empty while the join is told that it has one character.
        const char piece[2] = {c ? c : '\x01', 0};
        const unsigned int pieceId = SL_GetString(piece, 0, inst);
        const unsigned int joined =
            SL_GetConcatenatedString(inst, id, static_cast<unsigned int>(text.size()), pieceId, 1, 0, 15);
        text += piece;
        ASSERT_EQ(SL_FindString(text.c_str(), inst), joined) << n;
        // The old prefix can go only after the join has read it. The joined string brought its own
        // reference, which passes to id for the next round.
        SL_RemoveRefToString(inst, id);
        SL_RemoveRefToString(inst, pieceId);
        id = joined;
    }
    // Joining a long text to itself gives the long string of that text that exists already.
    const unsigned int longExisting = SL_GetString((text + text).c_str(), 0, inst);
    EXPECT_EQ(SL_GetConcatenatedString(inst, id, 299, id, 299, 0, 15), longExisting);
    // The long string appears twice because the get and the join each took a reference. The
    // one-character pieces and the older prefixes were released inside the loop.
    for (unsigned int done : {longExisting, longExisting, id, a, b, existing})
        SL_RemoveRefToString(inst, done);
    EXPECT_EQ(FreeListLength(inst), freeBefore);
}

TEST_F(StringListTest, JoinedPiecesOfEveryShortLengthKeepTheirBytes)
{
    // The second piece is copied by word-sized moves up to 16 bytes with its terminator: each length, on
    // either side of those moves, must store exactly the joined text.
    const scriptInstance_t inst = SCRIPTINSTANCE_SERVER;
    const std::string head = "head";
    const std::string tail = "0123456789abcdefghij";
    const unsigned int headId = SL_GetString(head.c_str(), 0, inst);
    // The range starts at an empty piece, where the join must give "head" itself, and ends at 20
    // characters. A piece of 15 fills 16 bytes with its terminator, so 16 and up lie past the
    // word-sized moves.
    for (size_t n = 0; n <= tail.size(); ++n)
    {
        const std::string piece = tail.substr(0, n);
        const unsigned int pieceId = SL_GetString(piece.c_str(), 0, inst);
        const unsigned int joined =
            SL_GetConcatenatedString(inst, headId, 4, pieceId, static_cast<unsigned int>(n), 0, 15);
        EXPECT_STREQ(SL_ConvertToString(joined, inst), (head + piece).c_str()) << n;
        EXPECT_EQ(SL_FindString((head + piece).c_str(), inst), joined) << n;
        SL_RemoveRefToString(inst, joined);
        SL_RemoveRefToString(inst, pieceId);
    }
}

TEST_F(StringListTest, NumbersAndVectorsAsStrings)
{
    const float v[3] = {1.0f, 0.5f, -2.0f};
    EXPECT_STREQ(SL_ConvertToString(SL_GetStringForVector(SCRIPTINSTANCE_SERVER, v), SCRIPTINSTANCE_SERVER),
                 "(1, 0.5, -2)");
    EXPECT_STREQ(SL_ConvertToString(SL_GetStringForInt(SCRIPTINSTANCE_SERVER, -7), SCRIPTINSTANCE_SERVER),
                 "-7");
    EXPECT_STREQ(
        SL_ConvertToString(SL_GetStringForFloat(0.25f, SCRIPTINSTANCE_SERVER), SCRIPTINSTANCE_SERVER),
        "0.25");
    // Id 0 means no string. The plain conversion gives a null pointer for it, and the safe one
    // gives a text that can be printed.
    EXPECT_STREQ(SL_ConvertToStringSafe(0, SCRIPTINSTANCE_SERVER), "(NULL)");
    EXPECT_EQ(SL_ConvertToString(0, SCRIPTINSTANCE_SERVER), nullptr);
}

TEST_F(StringListTest, SettingStringFieldsMovesReferences)
{
    uint16_t field = 0;
    unsigned int id = SL_GetString("field_value", 0, SCRIPTINSTANCE_SERVER);
    // The field takes a reference of its own beside the caller's, hence 2. Storing another text in
    // the field gives that one back, so the count returns to 1.
    Scr_SetString(&field, id, SCRIPTINSTANCE_SERVER);
    EXPECT_EQ(RefCount(SCRIPTINSTANCE_SERVER, id), 2u);
    Scr_SetStringFromCharString(&field, "other_value", SCRIPTINSTANCE_SERVER);
    EXPECT_EQ(RefCount(SCRIPTINSTANCE_SERVER, id), 1u);
    EXPECT_STREQ(SL_ConvertToString(field, SCRIPTINSTANCE_SERVER), "other_value");
}

TEST_F(StringListTest, CanonicalFileNames)
{
    struct Case
    {
        const char* name;
        const char* canonical;
    };
    // The cases show that backslashes become slashes, letters are lowered, runs of separators
    // shrink to one and leading ones vanish, while a trailing slash stays. A control character is
    // dropped together with the slashes after it, and bytes above 127 keep their value.
    const Case cases[] = {
        {"\\Maps\\\\MP//Test.GSC", "maps/mp/test.gsc"},
        {"/a/", "a/"},
        {"x\x01//y", "xy"},
        {"a\\b/\\c", "a/b/c"},
        {"\xC9t\xC9", "\xC9t\xC9"},
    };
    for (const Case& c : cases)
    {
        char out[64];
        CreateCanonicalFilename(out, c.name, sizeof(out));
        EXPECT_STREQ(out, c.canonical) << c.name;
    }
    unsigned int id = Scr_CreateCanonicalFilename(SCRIPTINSTANCE_SERVER, "Maps\\Intro");
    EXPECT_STREQ(SL_ConvertToString(id, SCRIPTINSTANCE_SERVER), "maps/intro");

    // 1,023 characters and the terminator just fill 1,024 bytes. One more character leaves no room
    // for the terminator and raises the error.
    std::string longest(1023, 'f');
    EXPECT_STREQ(SL_ConvertToString(Scr_CreateCanonicalFilename(SCRIPTINSTANCE_SERVER, longest.c_str()),
                                    SCRIPTINSTANCE_SERVER),
                 longest.c_str());
    std::string tooLong(1024, 'f');
    EXPECT_COM_ERROR(ERR_DROP, PLAIN_TEXT "Filename '" + tooLong + "' exceeds maximum length of 1024",
                     Scr_CreateCanonicalFilename(SCRIPTINSTANCE_SERVER, tooLong.c_str()));
}

TEST_F(StringListTest, TheTableHoldsAtMostOneStringPerEntry)
{
    char text[16];
    // One entry is the head of the free list, so HASH_ENTRY_COUNT - 1 different texts fill the
    // table, wherever they hash. User 1 holds them, which lets one shutdown call free them all.
    for (int i = 0; i < HASH_ENTRY_COUNT - 1; ++i)
    {
        snprintf(text, sizeof(text), "s%d", i);
        SL_GetString(text, 1, SCRIPTINSTANCE_SERVER);
    }
    EXPECT_EQ(FreeListLength(SCRIPTINSTANCE_SERVER), 0);
    EXPECT_COM_ERROR(ERR_DROP, PLAIN_TEXT "exceeded maximum number of script strings\n",
                     SL_GetString("one_too_many", 1, SCRIPTINSTANCE_SERVER));

    // Dropping the user frees them all and gives every entry back.
    Scr_ShutdownGameStrings(SCRIPTINSTANCE_SERVER);
    EXPECT_EQ(FreeListLength(SCRIPTINSTANCE_SERVER), HASH_ENTRY_COUNT - 1);
    EXPECT_EQ(SL_FindString("s123", SCRIPTINSTANCE_SERVER), 0u);
}

TEST_F(StringListTest, ATextTooLongForTheClientTreeIsTheTreesError)
{
    // The text takes 16,380 bytes with its terminator, and the request that the tree refuses is 4
    // bytes larger, 16,384.
    std::string text(16379, 'q');
    EXPECT_COM_ERROR(ERR_DROP,
                     PLAIN_TEXT
                     "MT_GetSize: max allocation exceeded: failed allocation of 16384 bytes for script usage",
                     SL_GetString(text.c_str(), 0, SCRIPTINSTANCE_CLIENT));
    // The table is left as it was.
    EXPECT_EQ(FreeListLength(SCRIPTINSTANCE_CLIENT), HASH_ENTRY_COUNT - 1);
}
} // namespace
