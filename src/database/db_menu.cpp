// The stored layout of the menu lists and menus with every record a menu owns, and the loader's checks on
// what the menu runtime takes on trust: the type-specific record an item's dataType promises, counts
// against their arrays, expression entry kinds, operator codes and operand types.
#include "database/db_fields.h"

#include "core/com_print.h"
#include "database/db_local.h"
#include "ui/ui_expression.h"
#include "ui/ui_menus.h"

#include <cstdarg>
#include <cstddef>
#include <cstdio>
#include <cstring>
#include <iterator>

// The stringized member doubles as the field's name, so nested paths such as data.op work. The
// argument so is the offset in the stored record, while offsetof gives the native one. The two are
// kept apart because a stored pointer takes 4 bytes and a native one may take 8, which moves the
// members after it.
#define MENU_FIELD(T, member, kind_, so, count_, type_, flags_, rule_, asset_)                               \
    DBField                                                                                                  \
    {                                                                                                        \
#member, kind_, so, (uint16_t)offsetof(T, member), count_, type_, flags_, -1, rule_, asset_          \
    }
#define M_INT8(T, member, so) MENU_FIELD(T, member, DBF_INT8, so, 1, nullptr, 0, {}, 0)
#define M_INT16(T, member, so) MENU_FIELD(T, member, DBF_INT16, so, 1, nullptr, 0, {}, 0)
// Moves 4 bytes as one value with no regard to its type: the numeric operand uses it for an int
// and a float alike.
#define M_INT32(T, member, so) MENU_FIELD(T, member, DBF_INT32, so, 1, nullptr, 0, {}, 0)
// The elements lie 4 bytes apart in the stored record. The arrays sized by MAX_LOCAL_CLIENTS_UI
// have room for one element there: dynamicFlags is stored at 64 and nextTime already follows at
// 68.
#define M_INT32N(T, member, so, n) MENU_FIELD(T, member, DBF_INT32, so, n, nullptr, 0, {}, 0)
// Taken as four single bytes, not as a 32-bit value, so a colour needs no alignment. The list box
// stores its colours at 135, 139 and 143.
#define M_COLOR(T, member, so) MENU_FIELD(T, member, DBF_BYTES, so, 4, nullptr, 0, {}, 0)
#define M_STRING(T, member, so) MENU_FIELD(T, member, DBF_STRING, so, 1, nullptr, 0, {}, 0)
#define M_STRINGN(T, member, so, n) MENU_FIELD(T, member, DBF_STRING, so, n, nullptr, 0, {}, 0)
#define M_EMBED(T, member, so, type_) MENU_FIELD(T, member, DBF_EMBED, so, 1, &type_, 0, {}, 0)
// The stored elements are spaced by the type's stored size, so the count must fill the gap to the
// next field. The column table runs from 32 to 128, which is sixteen records of 6 bytes.
#define M_EMBEDN(T, member, so, type_, n) MENU_FIELD(T, member, DBF_EMBED, so, n, &type_, 0, {}, 0)
// A reference to an asset of the given kind, not a record the menu owns. The last argument tells
// which kind.
#define M_MATERIAL(T, member, so) MENU_FIELD(T, member, DBF_ASSET, so, 1, nullptr, 0, {}, ASSET_TYPE_MATERIAL)
// One owned record (an item's type record, the next key handler).
#define M_OWNED_ONE(T, member, so, type_)                                                                    \
    MENU_FIELD(T, member, DBF_PTR, so, 1, &type_, DBF_OWNED, (DBCountRule{1, -1, -1, 0, 0, 0}), 0)
// An owned array whose count a function gives (and checks while a load walks it).
#define M_OWNED_COUNTED(T, member, so, type_, countFn)                                                       \
    MENU_FIELD(T, member, DBF_PTR, so, 1, &type_, DBF_OWNED,                                                 \
               (DBCountRule{0, -1, -1, 0, 0, 0, 0, 0, countFn}), 0)

namespace
{
// A key-handler list deeper than this is refused: each handler is walked inside the one before it.
constexpr int DB_MAX_KEY_HANDLER_DEPTH = 128;

// One 4-byte pointer slot of an array of pointers.
struct DBMenuSlot
{
    // Stands for one element of the entries, items and menus arrays, so the struct must stay
    // exactly one pointer wide. The read hooks of entries and items look at it only to find a null
    // slot.
    void* value;
};

// What a load is walking, so that a refusal can name the menu and the field. Each record's read hook
// takes its place here; a refused load leaves it behind, and the next menu's read hook starts it over.
struct DBMenuLoadState
{
    // Also serves as an identity test: DB_MenuListCount refuses a bad count only for this list.
    const MenuList* list;
    // Stays set while the menu's items are walked, so code that needs the innermost owner has to
    // look at item first.
    const menuDef_t* menu;
    bool inItem;           // an item is walked (from its pointer on), not the menu's own fields
    const itemDef_s* item; // the item's native record once its walk has started
    // Starts at -1 and is raised when a slot is read, so the first item is 0.
    int itemIndex;
    const char* statement; // the expression being walked, or none
    // Starts at -1 for each statement and counts slots in the same way as itemIndex.
    int entryIndex;
    // Raised by a handler's read hook and lowered by its loaded hook; a new menu or item starts
    // again from 0.
    int keyDepth;
};
// A single instance shared by all the hooks below, with no lock, so one menu walk at a time may
// use it.
DBMenuLoadState s_menuLoad;

// Never returns null. Before a menu is known, or for a menu without a name, the refusal carries an
// empty name.
const char* DB_LoadingMenuName()
{
    const char* name = s_menuLoad.menu ? s_menuLoad.menu->window.name : nullptr;
    return name ? name : "";
}

// field is the path below the item (when an item is walked) or the menu.
[[noreturn]] __attribute__((format(printf, 1, 2))) void DB_RefuseMenuField(const char* format, ...)
{
    // A longer path is cut at 95 characters and still terminated. The item prefix adds at most 19
    // characters, even for a negative index of eleven, so 114 characters and the terminator fit in
    // path below.
    char field[96];
    va_list args;
    va_start(args, format);
    vsnprintf(field, sizeof(field), format, args);
    va_end(args);
    char path[128];
    // With itemIndex 3, the field typeData is reported as items[3].typeData; outside an item it
    // would be plain typeData.
    if (s_menuLoad.inItem)
        snprintf(path, sizeof(path), "items[%d].%s", s_menuLoad.itemIndex, field);
    else
        snprintf(path, sizeof(path), "%s", field);
    // This call must not return, since the function itself is declared noreturn and has nothing
    // after it.
    DB_RefuseAssetField("menu", DB_LoadingMenuName(), path);
}

// The counterpart for fields of the list itself, so no item prefix is added even if an earlier
// walk left inItem set. A list without a name is reported with an empty one.
[[noreturn]] __attribute__((format(printf, 1, 2))) void DB_RefuseMenuListField(const char* format, ...)
{
    char field[96];
    va_list args;
    va_start(args, format);
    vsnprintf(field, sizeof(field), format, args);
    va_end(args);
    DB_RefuseAssetField("menu list", s_menuLoad.list && s_menuLoad.list->name ? s_menuLoad.list->name : "",
                        field);
}

// Reads a converted record in the machine's own byte order; stored records go through DB_StoredU32
// instead. The memcpy makes the read valid at any alignment and whatever the record's real type.
int32_t DB_NativeI32(const uint8_t* at)
{
    int32_t v;
    memcpy(&v, at, 4);
    return v;
}

// ---- rectangles, windows, key handlers ---------------------------------------------------------------

const DBField s_rectDefFields[] = {
    M_INT32(rectDef_s, x, 0),  M_INT32(rectDef_s, y, 4),         M_INT32(rectDef_s, w, 8),
    M_INT32(rectDef_s, h, 12), M_INT8(rectDef_s, horzAlign, 16), M_INT8(rectDef_s, vertAlign, 17),
};
} // namespace

// The values go by position: name, stored size and alignment, native size and alignment, field
// table and its length, then further on the read hook and the loaded hook. The stored size
// includes the tail padding: the last field ends at 18, and alignment 4 rounds that up to 20.
DBStoredType db_type_rectDef = {"rectDef_s",
                                20,
                                4,
                                sizeof(rectDef_s),
                                alignof(rectDef_s),
                                s_rectDefFields,
                                (uint16_t)std::size(s_rectDefFields),
                                -1,
                                0,
                                nullptr,
                                nullptr,
                                nullptr};

namespace
{
// The embedded rectangles fix the offsets around them: rect at 4 plus 20 bytes gives rectClient at
// 24, and 20 more give group at 44. The name comes first so that refusals of later fields can
// already name the menu.
const DBField s_windowDefFields[] = {
    M_STRING(windowDef_t, name, 0),
    M_EMBED(windowDef_t, rect, 4, db_type_rectDef),
    M_EMBED(windowDef_t, rectClient, 24, db_type_rectDef),
    M_STRING(windowDef_t, group, 44),
    M_INT8(windowDef_t, style, 48),
    M_INT8(windowDef_t, border, 49),
    M_INT16(windowDef_t, ownerDraw, 50),
    M_INT16(windowDef_t, ownerDrawFlags, 52),
    M_INT32(windowDef_t, borderSize, 56),
    M_INT32(windowDef_t, staticFlags, 60),
    M_INT32N(windowDef_t, dynamicFlags, 64, MAX_LOCAL_CLIENTS_UI),
    M_INT32(windowDef_t, nextTime, 68),
    M_COLOR(windowDef_t, foreColor, 72),
    M_COLOR(windowDef_t, backColor, 76),
    M_COLOR(windowDef_t, borderColor, 80),
    M_COLOR(windowDef_t, outlineColor, 84),
    M_MATERIAL(windowDef_t, background, 88),
};

// Each handler is walked inside the one before it.
void DB_KeyHandlerRead(uint8_t*)
{
    // The depth is raised before it is tested, so a chain of 128 handlers passes and the 129th is
    // refused. Without the limit, a long or circular chain could use up the stack, as the walk
    // goes one level deeper for each next.
    if (++s_menuLoad.keyDepth > DB_MAX_KEY_HANDLER_DEPTH)
        DB_RefuseMenuField("onKey");
}

// Runs once the handlers behind this one are done, so the depth falls back step by step as the
// walk unwinds and ends where it began.
void DB_KeyHandlerLoaded(uint8_t*)
{
    --s_menuLoad.keyDepth;
}

// The next field names this same type, and that makes the walk recurse down the chain until a null
// next ends it.
const DBField s_itemKeyHandlerFields[] = {
    M_INT32(ItemKeyHandler, key, 0),
    M_STRING(ItemKeyHandler, action, 4),
    M_OWNED_ONE(ItemKeyHandler, next, 8, db_type_ItemKeyHandler),
};
} // namespace

// This record opens both the item and the menu, so its stored size decides where their second
// field begins: textRect and font are both at 92. Changing the size here means moving the offsets
// in both tables.
DBStoredType db_type_windowDef = {"windowDef_t",
                                  92,
                                  4,
                                  sizeof(windowDef_t),
                                  alignof(windowDef_t),
                                  s_windowDefFields,
                                  (uint16_t)std::size(s_windowDefFields),
                                  -1,
                                  0,
                                  nullptr,
                                  nullptr,
                                  nullptr};
// The two hooks are a pair. With the read hook alone, the depth would count all handlers met so
// far and not how deep the walk stands.
DBStoredType db_type_ItemKeyHandler = {"ItemKeyHandler",
                                       12,
                                       4,
                                       sizeof(ItemKeyHandler),
                                       alignof(ItemKeyHandler),
                                       s_itemKeyHandlerFields,
                                       (uint16_t)std::size(s_itemKeyHandlerFields),
                                       -1,
                                       0,
                                       DB_KeyHandlerRead,
                                       DB_KeyHandlerLoaded,
                                       nullptr};

// ---- the type-specific records of items -----------------------------------------------------------------

namespace
{
// The fields end at 5, and the stored alignment of 2 rounds the record up to 6 bytes, the spacing
// of the list box's column table.
const DBField s_columnInfoFields[] = {
    M_INT16(columnInfo_s, pos, 0),
    M_INT8(columnInfo_s, width, 2),
    M_INT8(columnInfo_s, maxChars, 3),
    M_INT8(columnInfo_s, alignment, 4),
};

// The list box paints and hit-tests numColumns entries of its column table.
void DB_ListBoxRead(uint8_t* native)
{
    // Works on the native record, where numColumns is already converted. The whole fixed-size
    // column table is loaded whatever the count says, so 0 and MAX_LB_COLUMNS itself are both
    // accepted and one more is refused.
    const listBoxDef_s* listBox = (const listBoxDef_s*)native;
    if (listBox->numColumns < 0 || listBox->numColumns > MAX_LB_COLUMNS)
        DB_RefuseMenuField("typeData.numColumns");
}

// The three colours follow the single-byte flags without padding and end at 147. The material
// references need a multiple of 4, so selectIcon starts at 148 with one byte left unused.
const DBField s_listBoxDefFields[] = {
    M_INT32(listBoxDef_s, mousePos, 0),
    M_INT32N(listBoxDef_s, startPos, 4, MAX_LOCAL_CLIENTS_UI),
    M_INT32N(listBoxDef_s, endPos, 8, MAX_LOCAL_CLIENTS_UI),
    M_INT32(listBoxDef_s, drawPadding, 12),
    M_INT32(listBoxDef_s, elementWidth, 16),
    M_INT32(listBoxDef_s, elementHeight, 20),
    M_INT32(listBoxDef_s, elementStyle, 24),
    M_INT32(listBoxDef_s, numColumns, 28),
    M_EMBEDN(listBoxDef_s, columnInfo, 32, db_type_columnInfo, MAX_LB_COLUMNS),
    M_STRING(listBoxDef_s, doubleClick, 128),
    M_INT8(listBoxDef_s, notselectable, 132),
    M_INT8(listBoxDef_s, noScrollBars, 133),
    M_INT8(listBoxDef_s, usePaging, 134),
    M_COLOR(listBoxDef_s, selectBorder, 135),
    M_COLOR(listBoxDef_s, disableColor, 139),
    M_COLOR(listBoxDef_s, focusColor, 143),
    M_MATERIAL(listBoxDef_s, selectIcon, 148),
    M_MATERIAL(listBoxDef_s, backgroundItemListbox, 152),
    M_MATERIAL(listBoxDef_s, highlightTexture, 156),
};

// The single byte at 20 is followed by three bytes of padding, which is why maxPaintChars is
// stored at 24.
const DBField s_editFieldDefFields[] = {
    M_INT32(editFieldDef_s, minVal, 0),         M_INT32(editFieldDef_s, maxVal, 4),
    M_INT32(editFieldDef_s, defVal, 8),         M_INT32(editFieldDef_s, range, 12),
    M_INT32(editFieldDef_s, maxChars, 16),      M_INT8(editFieldDef_s, maxCharsGotoNext, 20),
    M_INT32(editFieldDef_s, maxPaintChars, 24), M_INT32(editFieldDef_s, paintOffset, 28),
};

// The multi item's setting and painting index the value tables by count.
void DB_MultiRead(uint8_t* native)
{
    // A count equal to MAX_MULTI_DVARS is a full table and passes. The three tables are loaded in
    // full in any case; count tells how many of their entries are in use.
    if (((const multiDef_s*)native)->count > MAX_MULTI_DVARS)
        DB_RefuseMenuField("typeData.count");
}

// Each table takes 32 stored bytes, eight elements of 4, so the next ones start at 32, 64 and 96.
// MAX_MULTI_DVARS has to agree with that spacing.
const DBField s_multiDefFields[] = {
    M_STRINGN(multiDef_s, dvarList, 0, MAX_MULTI_DVARS),
    M_STRINGN(multiDef_s, dvarStr, 32, MAX_MULTI_DVARS),
    M_INT32N(multiDef_s, dvarValue, 64, MAX_MULTI_DVARS),
    M_INT8(multiDef_s, count, 96),
    M_INT8(multiDef_s, strDef, 97),
};
} // namespace

DBStoredType db_type_columnInfo = {"columnInfo_s",
                                   6,
                                   2,
                                   sizeof(columnInfo_s),
                                   alignof(columnInfo_s),
                                   s_columnInfoFields,
                                   (uint16_t)std::size(s_columnInfoFields),
                                   -1,
                                   0,
                                   nullptr,
                                   nullptr,
                                   nullptr};
DBStoredType db_type_listBoxDef = {"listBoxDef_t",
                                   160,
                                   4,
                                   sizeof(listBoxDef_s),
                                   alignof(listBoxDef_s),
                                   s_listBoxDefFields,
                                   (uint16_t)std::size(s_listBoxDefFields),
                                   -1,
                                   0,
                                   DB_ListBoxRead,
                                   nullptr,
                                   nullptr};
// Needs no hooks: the record holds plain numbers, and none of them is a count for a table in it.
DBStoredType db_type_editFieldDef = {"editFieldDef_t",
                                     32,
                                     4,
                                     sizeof(editFieldDef_s),
                                     alignof(editFieldDef_s),
                                     s_editFieldDefFields,
                                     (uint16_t)std::size(s_editFieldDefFields),
                                     -1,
                                     0,
                                     nullptr,
                                     nullptr,
                                     nullptr};
DBStoredType db_type_multiDef = {"multiDef_t",
                                 100,
                                 4,
                                 sizeof(multiDef_s),
                                 alignof(multiDef_s),
                                 s_multiDefFields,
                                 (uint16_t)std::size(s_multiDefFields),
                                 -1,
                                 0,
                                 DB_MultiRead,
                                 nullptr,
                                 nullptr};

// ---- expressions ----------------------------------------------------------------------------------------

namespace
{
// An operand's internals: a string for VAL_STRING, else its 4 bytes as they are (int or float).
const DBField s_operandNumberFields[] = {
    M_INT32(Operand, dataType, 0),
    M_INT32(Operand, internals.intVal, 4),
};
// Covers the same 8 stored bytes as the numeric table. The difference is that the second half is
// converted as a string pointer, which a plain copy of 4 bytes could not do where native pointers
// are wider.
const DBField s_operandStringFields[] = {
    M_INT32(Operand, dataType, 0),
    M_STRING(Operand, internals.string, 4),
};
// Serves both numeric data types, since an int and a float are moved as the same 4 bytes.
DBStoredType s_operandNumber = {"Operand",
                                8,
                                4,
                                sizeof(Operand),
                                alignof(Operand),
                                s_operandNumberFields,
                                (uint16_t)std::size(s_operandNumberFields),
                                -1,
                                0,
                                nullptr,
                                nullptr,
                                nullptr};
DBStoredType s_operandString = {"Operand",
                                8,
                                4,
                                sizeof(Operand),
                                alignof(Operand),
                                s_operandStringFields,
                                (uint16_t)std::size(s_operandStringFields),
                                -1,
                                0,
                                nullptr,
                                nullptr,
                                nullptr};

// Picks the layout of one operand from the data type at its start. It is asked about stored
// records during a load and about native ones afterwards; dataType is the first member in both
// forms, so the record's own address will do.
const DBStoredType* DB_OperandMember(const uint8_t* record, bool stored)
{
    // Kept unsigned so that a single comparison catches both ends: a stored -1 becomes 4294967295
    // and is refused as greater than VAL_STRING.
    uint32_t dataType = stored ? DB_StoredU32(record) : (uint32_t)DB_NativeI32(record);
    // The evaluator converts and compares by the three data types only.
    if (stored && dataType > VAL_STRING)
        DB_RefuseMenuField("%s.entries[%d].data.operand.dataType", s_menuLoad.statement,
                           s_menuLoad.entryIndex);
    // For a stored record the test above leaves just the numeric types besides VAL_STRING, so the
    // second choice covers them all.
    return dataType == VAL_STRING ? &s_operandString : &s_operandNumber;
}

// Stored as it is; the member converts it.
const DBField s_operandBytes[] = {MENU_FIELD(Operand, dataType, DBF_BYTES, 0, 8, nullptr, 0, {}, 0)};
} // namespace

// This is the type other records embed. Its own field table describes the raw 8 bytes, and the
// function in the last position chooses between the numeric and the string form.
DBStoredType db_type_Operand = {
    "Operand", 8, 4, sizeof(Operand), alignof(Operand), s_operandBytes, 1, -1, 0, nullptr, nullptr,
    nullptr,   0, 0, DB_OperandMember};

namespace
{
// An operator fills 8 of the entry's 12 stored bytes; the last 4 belong to the operand form and
// are not converted here.
const DBField s_entryOperatorFields[] = {
    M_INT32(expressionEntry, type, 0),
    M_INT32(expressionEntry, data.op, 4),
};
// Two choices follow one another for an operand entry. DB_ExpressionEntryMember selects this
// table, and the embedded operand then goes to DB_OperandMember. For a string, the pointer is thus
// read at stored offset 8: 4 for the operand and 4 within it.
const DBField s_entryOperandFields[] = {
    M_INT32(expressionEntry, type, 0),
    M_EMBED(expressionEntry, data.operand, 4, db_type_Operand),
};
DBStoredType s_entryOperator = {"expressionEntry",
                                12,
                                4,
                                sizeof(expressionEntry),
                                alignof(expressionEntry),
                                s_entryOperatorFields,
                                (uint16_t)std::size(s_entryOperatorFields),
                                -1,
                                0,
                                nullptr,
                                nullptr,
                                nullptr};
DBStoredType s_entryOperand = {"expressionEntry",
                               12,
                               4,
                               sizeof(expressionEntry),
                               alignof(expressionEntry),
                               s_entryOperandFields,
                               (uint16_t)std::size(s_entryOperandFields),
                               -1,
                               0,
                               nullptr,
                               nullptr,
                               nullptr};

// Picks the operator or the operand form from the entry's type, and in the stored form checks the
// type and the operator code before anything is converted.
const DBStoredType* DB_ExpressionEntryMember(const uint8_t* record, bool stored)
{
    int32_t type = stored ? (int32_t)DB_StoredU32(record) : DB_NativeI32(record);
    // A native record is only sorted, not checked. The refusals below take their path from
    // s_menuLoad, which describes a running load.
    if (!stored)
        return type == EET_OPERATOR ? &s_entryOperator : &s_entryOperand;
    // A refusal reads like items[2].visibleExp.entries[5].type. The operator test after it
    // compares unsigned, so a negative code is refused too, and so is NUM_OPERATORS itself, one
    // past the last table index.
    if (type != EET_OPERATOR && type != EET_OPERAND)
        DB_RefuseMenuField("%s.entries[%d].type", s_menuLoad.statement, s_menuLoad.entryIndex);
    // The evaluator indexes its operator tables by the code.
    if (type == EET_OPERATOR && DB_StoredU32(record + 4) >= NUM_OPERATORS)
        DB_RefuseMenuField("%s.entries[%d].data.op", s_menuLoad.statement, s_menuLoad.entryIndex);
    return type == EET_OPERATOR ? &s_entryOperator : &s_entryOperand;
}

// Describes the entry as 12 raw bytes, because its fields have no fixed meaning until the member
// function has looked at the type.
const DBField s_expressionEntryBytes[] = {
    MENU_FIELD(expressionEntry, type, DBF_BYTES, 0, 12, nullptr, 0, {}, 0)};

void DB_EntrySlotRead(uint8_t* native)
{
    // Raised before the null test so that a refusal names this slot: the first slot turns -1 into
    // 0. The checks on the entry behind the slot use the same index, so that entry has to be
    // walked before the next slot is read.
    ++s_menuLoad.entryIndex;
    // The evaluator reads every entry of the count.
    if (!((const DBMenuSlot*)native)->value)
        DB_RefuseMenuField("%s.entries[%d]", s_menuLoad.statement, s_menuLoad.entryIndex);
}
} // namespace

DBStoredType db_type_expressionEntry = {"expressionEntry",
                                        12,
                                        4,
                                        sizeof(expressionEntry),
                                        alignof(expressionEntry),
                                        s_expressionEntryBytes,
                                        1,
                                        -1,
                                        0,
                                        nullptr,
                                        nullptr,
                                        nullptr,
                                        0,
                                        0,
                                        DB_ExpressionEntryMember};

namespace
{
// Each slot owns a single entry, so a statement is walked as an array of pointers with one
// separate record behind each.
const DBField s_entrySlotFields[] = {M_OWNED_ONE(DBMenuSlot, value, 0, db_type_expressionEntry)};

// Ties the native offset of an embedded statement to its name. The read hook gets just an address
// and has no other way to tell which expression it is in.
struct DBNamedStatement
{
    size_t offset;
    const char* name;
};
// Used for messages alone. A statement missing from this table would still load, but its refusals
// would call it expression.
const DBNamedStatement s_itemStatements[] = {
    {offsetof(itemDef_s, visibleExp), "visibleExp"},   {offsetof(itemDef_s, textExp), "textExp"},
    {offsetof(itemDef_s, materialExp), "materialExp"}, {offsetof(itemDef_s, rectXExp), "rectXExp"},
    {offsetof(itemDef_s, rectYExp), "rectYExp"},       {offsetof(itemDef_s, rectWExp), "rectWExp"},
    {offsetof(itemDef_s, rectHExp), "rectHExp"},       {offsetof(itemDef_s, forecolorAExp), "forecolorAExp"},
};
// The menu has its own table because the same names sit at other offsets there than in an item.
const DBNamedStatement s_menuStatements[] = {
    {offsetof(menuDef_t, visibleExp), "visibleExp"},
    {offsetof(menuDef_t, rectXExp), "rectXExp"},
    {offsetof(menuDef_t, rectYExp), "rectYExp"},
};

// Starts one expression: finds its name, resets the entry count and checks numEntries before the
// entries are walked.
void DB_StatementRead(uint8_t* native)
{
    // The name that stays if no offset below matches. It is set in any case because the entry
    // messages print it with %s.
    s_menuLoad.statement = "expression";
    s_menuLoad.entryIndex = -1;
    // The item is preferred because menu is set as well while an item is walked; with the menu as
    // owner, no item expression would be found.
    const uint8_t* owner =
        s_menuLoad.item ? (const uint8_t*)s_menuLoad.item : (const uint8_t*)s_menuLoad.menu;
    if (s_menuLoad.item)
    {
        // A statement is embedded in its owner, so its address is the owner's address plus the
        // member's offset. If native equals the item plus the offset of textExp, the statement is
        // textExp.
        for (const DBNamedStatement& s : s_itemStatements)
            if (owner && owner + s.offset == native)
                s_menuLoad.statement = s.name;
    }
    else
    {
        // Here owner may be null if no menu has been read yet, and the test of owner keeps the
        // address comparison from being made then.
        for (const DBNamedStatement& s : s_menuStatements)
            if (owner && owner + s.offset == native)
                s_menuLoad.statement = s.name;
    }
    // The evaluator walks numEntries entries.
    const statement_s* statement = (const statement_s*)native;
    // A count of 0 passes with or without entries. A count of 3 with a null entries pointer is
    // refused, because the count alone decides how far the array is read.
    if (statement->numEntries < 0 || (statement->numEntries > 0 && !statement->entries))
        DB_RefuseMenuField("%s.numEntries", s_menuLoad.statement);
}

void DB_StatementLoaded(uint8_t*)
{
    // The name is valid from the read hook to this point, which spans the walk of the entries that
    // use it in their messages.
    s_menuLoad.statement = nullptr;
}

// Returns the count unchecked, as DB_StatementRead has already refused a negative one when a load
// gets here.
int64_t DB_StatementEntryCount(const void* base)
{
    return ((const statement_s*)base)->numEntries;
}

// The count has to be converted before the array is walked, since DB_StatementEntryCount reads it
// from the native record.
const DBField s_statementFields[] = {
    M_INT32(statement_s, numEntries, 0),
    M_OWNED_COUNTED(statement_s, entries, 4, db_type_expressionEntry_ptr, DB_StatementEntryCount),
};
} // namespace

// Stored slots are 4 bytes apart, native ones a pointer apart: three entries take 12 bytes in the
// stored array and 24 in memory with 8-byte pointers.
DBStoredType db_type_expressionEntry_ptr = {"expressionEntry_ptr",
                                            4,
                                            4,
                                            sizeof(DBMenuSlot),
                                            alignof(DBMenuSlot),
                                            s_entrySlotFields,
                                            (uint16_t)std::size(s_entrySlotFields),
                                            -1,
                                            0,
                                            DB_EntrySlotRead,
                                            nullptr,
                                            nullptr};
DBStoredType db_type_statement = {"statement",
                                  8,
                                  4,
                                  sizeof(statement_s),
                                  alignof(statement_s),
                                  s_statementFields,
                                  (uint16_t)std::size(s_statementFields),
                                  -1,
                                  0,
                                  DB_StatementRead,
                                  DB_StatementLoaded,
                                  nullptr};

// ---- items ------------------------------------------------------------------------------------------------

namespace
{
// The kind of record an item's typeData holds for its dataType.
enum DBItemDataKind
{
    // Stands for data types that have no record; a stored item of this kind must have a null
    // typeData.
    ITEM_DATA_NONE,
    // Shared by several data types, which Item_DataTypeHasEditField decides.
    ITEM_DATA_EDIT_FIELD,
    ITEM_DATA_LIST_BOX,
    ITEM_DATA_MULTI,
    // The odd one out: typeData is then the string itself, not a pointer to a record.
    ITEM_DATA_ENUM_DVAR,
};

DBItemDataKind DB_ItemDataKind(int dataType)
{
    // Asks the menu code's own test instead of listing the types here, so loader and runtime agree
    // on which items carry an edit field. It comes first and therefore wins over the cases below.
    if (Item_DataTypeHasEditField(dataType))
        return ITEM_DATA_EDIT_FIELD;
    switch (dataType)
    {
    case ITEM_TYPE_LISTBOX:
        return ITEM_DATA_LIST_BOX;
    case ITEM_TYPE_MULTI:
        return ITEM_DATA_MULTI;
    case ITEM_TYPE_DVARENUM:
        return ITEM_DATA_ENUM_DVAR;
    // Any other value ends here, unknown ones included. DB_ItemMember then insists that such an
    // item stores no typeData.
    default:
        return ITEM_DATA_NONE;
    }
}

void DB_ItemRead(uint8_t* native)
{
    // From here until DB_ItemLoaded, DB_StatementRead looks expressions up in this item. The
    // address is compared with those of the embedded statements, so the record must stay where it
    // is during the walk.
    s_menuLoad.item = (const itemDef_s*)native;
    // Gives the item's own key handlers the full depth limit.
    s_menuLoad.keyDepth = 0;
}

void DB_ItemLoaded(uint8_t*)
{
    // Without this, an expression walked after the item would be looked up in the finished item
    // and not in the menu.
    s_menuLoad.item = nullptr;
    // Ends what DB_ItemSlotRead began, so that later refusals are again reported as fields of the
    // menu.
    s_menuLoad.inItem = false;
}

// The fields of an item, with its typeData in the form one kind of record gives it.
#define ITEM_FIELDS(typeDataField)                                                                           \
    M_EMBED(itemDef_s, window, 0, db_type_windowDef), M_EMBED(itemDef_s, textRect, 92, db_type_rectDef),     \
        M_INT8(itemDef_s, type, 112), M_INT8(itemDef_s, dataType, 113), M_INT8(itemDef_s, alignment, 114),   \
        M_INT8(itemDef_s, fontEnum, 115), M_INT8(itemDef_s, textAlignMode, 116),                             \
        M_INT32(itemDef_s, textalignx, 120), M_INT32(itemDef_s, textaligny, 124),                            \
        M_INT32(itemDef_s, textscale, 128), M_INT8(itemDef_s, textStyle, 132),                               \
        M_INT8(itemDef_s, gameMsgWindowIndex, 133), M_INT8(itemDef_s, gameMsgWindowMode, 134),               \
        M_STRING(itemDef_s, text, 136), M_INT8(itemDef_s, itemFlags, 140),                                   \
        M_STRING(itemDef_s, mouseEnterText, 148), M_STRING(itemDef_s, mouseExitText, 152),                   \
        M_STRING(itemDef_s, mouseEnter, 156), M_STRING(itemDef_s, mouseExit, 160),                           \
        M_STRING(itemDef_s, action, 164), M_STRING(itemDef_s, onAccept, 168),                                \
        M_STRING(itemDef_s, onFocus, 172), M_STRING(itemDef_s, leaveFocus, 176),                             \
        M_STRING(itemDef_s, dvar, 180), M_STRING(itemDef_s, dvarTest, 184),                                  \
        M_STRING(itemDef_s, onListboxSelectionChange, 188),                                                  \
        M_OWNED_ONE(itemDef_s, onKey, 192, db_type_ItemKeyHandler), M_STRING(itemDef_s, enableDvar, 196),    \
        M_INT8(itemDef_s, dvarFlags, 200),                                                                   \
        MENU_FIELD(itemDef_s, focusSound, DBF_STRING, 204, 1, nullptr, DBF_SOUND_ALIAS_NAME, {}, 0),         \
        M_INT32(itemDef_s, special, 208), M_INT32N(itemDef_s, cursorPos, 212, MAX_LOCAL_CLIENTS_UI),         \
        typeDataField, M_INT8(itemDef_s, imageTrack, 220),                                                   \
        M_EMBED(itemDef_s, visibleExp, 224, db_type_statement),                                              \
        M_EMBED(itemDef_s, textExp, 232, db_type_statement),                                                 \
        M_EMBED(itemDef_s, materialExp, 240, db_type_statement),                                             \
        M_EMBED(itemDef_s, rectXExp, 248, db_type_statement),                                                \
        M_EMBED(itemDef_s, rectYExp, 256, db_type_statement),                                                \
        M_EMBED(itemDef_s, rectWExp, 264, db_type_statement),                                                \
        M_EMBED(itemDef_s, rectHExp, 272, db_type_statement),                                                \
        M_EMBED(itemDef_s, forecolorAExp, 280, db_type_statement)

// The item's parent (stored at 144) is not read: the registration sets it.
const DBField s_itemNoDataFields[] = {
    ITEM_FIELDS(MENU_FIELD(itemDef_s, typeData.data, DBF_PTR, 216, 1, nullptr, DBF_UNKNOWN, {}, 0))};
// The five item tables differ in a single field, the one stored at 216. This one reads it as an
// owned edit field record.
const DBField s_itemEditFieldFields[] = {
    ITEM_FIELDS(M_OWNED_ONE(itemDef_s, typeData.editField, 216, db_type_editFieldDef))};
const DBField s_itemListBoxFields[] = {
    ITEM_FIELDS(M_OWNED_ONE(itemDef_s, typeData.listBox, 216, db_type_listBoxDef))};
const DBField s_itemMultiFields[] = {
    ITEM_FIELDS(M_OWNED_ONE(itemDef_s, typeData.multi, 216, db_type_multiDef))};
// Here the 4 bytes at 216 are converted as a string, with no record in between.
const DBField s_itemEnumDvarFields[] = {ITEM_FIELDS(M_STRING(itemDef_s, typeData.enumDvarName, 216))};
// Compares the first and the last table; as all five are made from one macro with one field filled
// in, their lengths should agree.
static_assert(std::size(s_itemNoDataFields) == std::size(s_itemEnumDvarFields));

// Gives the five forms the same stored size, 280 for the last expression plus its 8 bytes, and the
// same pair of hooks. The hooks sit here and not on db_type_itemDef, so they run with whichever
// form was picked.
#define ITEM_MEMBER(fields_)                                                                                 \
    DBStoredType                                                                                             \
    {                                                                                                        \
        "itemDef_t", 288, 4, sizeof(itemDef_s), alignof(itemDef_s), fields_, (uint16_t)std::size(fields_),   \
            -1, 0, DB_ItemRead, DB_ItemLoaded, nullptr                                                       \
    }
// In this form typeData is a pointer marked DBF_UNKNOWN, with no type to follow. A stored item
// gets it only if that pointer is null.
DBStoredType s_itemNoData = ITEM_MEMBER(s_itemNoDataFields);
DBStoredType s_itemEditField = ITEM_MEMBER(s_itemEditFieldFields);
DBStoredType s_itemListBox = ITEM_MEMBER(s_itemListBoxFields);
DBStoredType s_itemMulti = ITEM_MEMBER(s_itemMultiFields);
DBStoredType s_itemEnumDvar = ITEM_MEMBER(s_itemEnumDvarFields);

// These three offsets repeat the ones in ITEM_FIELDS, because DB_ItemMember has to read the stored
// bytes before a field table is chosen. A change in one place must be made in the other.
constexpr int ITEM_STORED_TYPE = 112;
constexpr int ITEM_STORED_DATA_TYPE = 113;
constexpr int ITEM_STORED_TYPE_DATA = 216;

// Chooses the item's form by dataType and, for a stored record, first checks that typeData and
// type agree with it. It runs before the item is converted, so it reads raw bytes then.
const DBStoredType* DB_ItemMember(const uint8_t* record, bool stored)
{
    int type, dataType;
    if (stored)
    {
        // Single bytes need no byte-order conversion and come out as 0 to 255.
        type = record[ITEM_STORED_TYPE];
        dataType = record[ITEM_STORED_DATA_TYPE];
    }
    else
    {
        // A native record is read through its members, since wider pointers in the window move
        // type and dataType away from 112 and 113.
        type = ((const itemDef_s*)record)->type;
        dataType = ((const itemDef_s*)record)->dataType;
    }
    DBItemDataKind kind = DB_ItemDataKind(dataType);
    if (stored)
    {
        // The accessors hand typeData out by dataType unchecked for null, and the multi and enumeration
        // items read it by their type alone.
        bool present = DB_StoredU32(record + ITEM_STORED_TYPE_DATA) != 0;
        // Catches both mismatches. A list box item with 0 stored at 216 has a kind but no record;
        // an item of a type without a record but with a non-zero pointer has data nobody could
        // interpret.
        if (present != (kind != ITEM_DATA_NONE))
            DB_RefuseMenuField("typeData");
        // An item of type ITEM_TYPE_MULTI whose dataType named an edit field would have that
        // smaller record read as a multi record. For other types the two values may differ.
        if ((type == ITEM_TYPE_MULTI || type == ITEM_TYPE_DVARENUM) && dataType != type)
            DB_RefuseMenuField("dataType");
    }
    // For a native record the answer follows its present dataType, so changing that after the load
    // would make typeData be walked as a different kind of record.
    switch (kind)
    {
    case ITEM_DATA_EDIT_FIELD:
        return &s_itemEditField;
    case ITEM_DATA_LIST_BOX:
        return &s_itemListBox;
    case ITEM_DATA_MULTI:
        return &s_itemMulti;
    case ITEM_DATA_ENUM_DVAR:
        return &s_itemEnumDvar;
    default:
        return &s_itemNoData;
    }
}

// The whole stored item as raw bytes, with window serving merely as the name of native offset 0.
const DBField s_itemDefBytes[] = {MENU_FIELD(itemDef_s, window, DBF_BYTES, 0, 288, nullptr, 0, {}, 0)};

void DB_ItemSlotRead(uint8_t* native)
{
    // Raised before the null test, so a missing third item is reported as items[2].
    ++s_menuLoad.itemIndex;
    // The menu runtime walks every item of the count.
    if (!((const DBMenuSlot*)native)->value)
        DB_RefuseMenuField("items[%d]", s_menuLoad.itemIndex);
    // Set after the null test, or that refusal would read items[2].items[2]. It cannot wait for
    // DB_ItemRead, because DB_ItemMember may refuse the item before its native record is started.
    s_menuLoad.inItem = true;
}
} // namespace

// Has no hooks of its own; they belong to the form that DB_ItemMember returns.
DBStoredType db_type_itemDef = {
    "itemDef_t", 288, 4, sizeof(itemDef_s), alignof(itemDef_s), s_itemDefBytes, 1, -1, 0, nullptr, nullptr,
    nullptr,     0,   0, DB_ItemMember};

namespace
{
const DBField s_itemSlotFields[] = {M_OWNED_ONE(DBMenuSlot, value, 0, db_type_itemDef)};
} // namespace

DBStoredType db_type_itemDef_ptr = {"itemDef_ptr",
                                    4,
                                    4,
                                    sizeof(DBMenuSlot),
                                    alignof(DBMenuSlot),
                                    s_itemSlotFields,
                                    (uint16_t)std::size(s_itemSlotFields),
                                    -1,
                                    0,
                                    DB_ItemSlotRead,
                                    nullptr,
                                    nullptr};

// ---- menus and menu lists ------------------------------------------------------------------------------

namespace
{
// Clears everything a former menu may have left behind, also one whose load was refused halfway.
// The list is kept, as it is not part of the menu's own state.
void DB_MenuRead(uint8_t* native)
{
    const menuDef_t* menu = (const menuDef_t*)native;
    s_menuLoad.menu = menu;
    s_menuLoad.inItem = false;
    s_menuLoad.item = nullptr;
    // One below the first index, because DB_ItemSlotRead adds 1 before it uses the value.
    s_menuLoad.itemIndex = -1;
    s_menuLoad.statement = nullptr;
    s_menuLoad.keyDepth = 0;
}

// Called only for items stored: the name is loaded by then (the window comes first).
int64_t DB_MenuItemCount(const void* base)
{
    const menuDef_t* menu = (const menuDef_t*)base;
    // Refuses only for the menu now being loaded, as the message takes its name from s_menuLoad.
    // For any other menu the count is returned as it is.
    if (menu == s_menuLoad.menu && menu->itemCount < 0)
        DB_RefuseMenuField("itemCount");
    return menu->itemCount;
}

// Makes the last check on the item count when the whole menu has been converted.
void DB_MenuLoaded(uint8_t* native)
{
    const menuDef_t* menu = (const menuDef_t*)native;
    // Cleared first so that the refusal below reads itemCount and not a field of the last item.
    s_menuLoad.inItem = false;
    s_menuLoad.item = nullptr;
    // The negative case is tested again because DB_MenuItemCount is not called for a menu with no
    // items stored: a count of -1 with a null array is first met here. A count of 0 with a null
    // array passes.
    if (menu->itemCount < 0 || (menu->itemCount > 0 && !menu->items))
        DB_RefuseMenuField("itemCount");
}

// The order matters: window brings the name, itemCount comes before the array it measures, and
// items is last. The menu's own key handlers and expressions are therefore walked while no item is
// set.
const DBField s_menuDefFields[] = {
    M_EMBED(menuDef_t, window, 0, db_type_windowDef),
    M_STRING(menuDef_t, font, 92),
    M_INT8(menuDef_t, fullScreen, 96),
    M_INT32(menuDef_t, itemCount, 100),
    M_INT32(menuDef_t, fontIndex, 104),
    M_INT32N(menuDef_t, cursorItem, 108, MAX_LOCAL_CLIENTS_UI),
    M_INT32(menuDef_t, fadeCycle, 112),
    M_INT32(menuDef_t, fadeClamp, 116),
    M_INT32(menuDef_t, fadeAmount, 120),
    M_INT32(menuDef_t, fadeInAmount, 124),
    M_INT32(menuDef_t, blurRadius, 128),
    M_STRING(menuDef_t, onOpen, 132),
    M_STRING(menuDef_t, onFocus, 136),
    M_STRING(menuDef_t, onClose, 140),
    M_STRING(menuDef_t, onESC, 144),
    M_OWNED_ONE(menuDef_t, onKey, 148, db_type_ItemKeyHandler),
    M_EMBED(menuDef_t, visibleExp, 152, db_type_statement),
    M_STRING(menuDef_t, allowedBinding, 160),
    M_STRING(menuDef_t, soundName, 164),
    M_INT32(menuDef_t, imageTrack, 168),
    M_COLOR(menuDef_t, focusColor, 172),
    M_COLOR(menuDef_t, disableColor, 176),
    M_EMBED(menuDef_t, rectXExp, 180, db_type_statement),
    M_EMBED(menuDef_t, rectYExp, 188, db_type_statement),
    M_OWNED_COUNTED(menuDef_t, items, 196, db_type_itemDef_ptr, DB_MenuItemCount),
};

// The slot refers to a menu as an asset of its own, unlike the item and entry slots, which own the
// record behind them.
const DBField s_menuSlotFields[] = {
    MENU_FIELD(DBMenuSlot, value, DBF_ASSET, 0, 1, nullptr, 0, {}, ASSET_TYPE_MENU)};

void DB_MenuListRead(uint8_t* native)
{
    s_menuLoad.list = (const MenuList*)native;
}

int64_t DB_MenuListCount(const void* base)
{
    const MenuList* list = (const MenuList*)base;
    // As with items, a refusal is made only for the list being loaded, whose name the message
    // would carry.
    if (list == s_menuLoad.list && list->menuCount < 0)
        DB_RefuseMenuListField("menuCount");
    return list->menuCount;
}

// Checks the finished list. The slots are tested here because their type has no read hook that
// could refuse a null one, and the loop may index menus only after the count has been matched with
// the array.
void DB_MenuListLoaded(uint8_t* native)
{
    const MenuList* list = (const MenuList*)native;
    // Set once more, so that the refusals below name this list whatever the walk of its menus left
    // there.
    s_menuLoad.list = list;
    if (list->menuCount < 0 || (list->menuCount > 0 && !list->menus))
        DB_RefuseMenuListField("menuCount");
    // The context adds every menu of the count.
    for (int i = 0; i < list->menuCount; ++i)
        if (!list->menus[i])
            DB_RefuseMenuListField("menus[%d]", i);
}

// The name is first, so a refusal over menuCount can already tell which list it is.
const DBField s_menuListFields[] = {
    M_STRING(MenuList, name, 0),
    M_INT32(MenuList, menuCount, 4),
    M_OWNED_COUNTED(MenuList, menus, 8, db_type_menuDef_ptr, DB_MenuListCount),
};
} // namespace

// Menus and menu lists name a block of their own, XFILE_BLOCK_VIRTUAL; the records inside them
// have -1 in that place.
DBStoredType db_type_menuDef = {"menuDef_t",
                                200,
                                4,
                                sizeof(menuDef_t),
                                alignof(menuDef_t),
                                s_menuDefFields,
                                (uint16_t)std::size(s_menuDefFields),
                                XFILE_BLOCK_VIRTUAL,
                                0,
                                DB_MenuRead,
                                DB_MenuLoaded,
                                nullptr};
DBStoredType db_type_menuDef_ptr = {"menuDef_ptr",
                                    4,
                                    4,
                                    sizeof(DBMenuSlot),
                                    alignof(DBMenuSlot),
                                    s_menuSlotFields,
                                    (uint16_t)std::size(s_menuSlotFields),
                                    -1,
                                    0,
                                    nullptr,
                                    nullptr,
                                    nullptr};
DBStoredType db_type_MenuList = {"MenuList",
                                 12,
                                 4,
                                 sizeof(MenuList),
                                 alignof(MenuList),
                                 s_menuListFields,
                                 (uint16_t)std::size(s_menuListFields),
                                 XFILE_BLOCK_VIRTUAL,
                                 0,
                                 DB_MenuListRead,
                                 DB_MenuListLoaded,
                                 nullptr};

namespace
{
// Lists the types defined above, including the operand, entry and item forms that have internal
// linkage and can be reached from elsewhere only through this table or a member function. A new
// stored type has to be added by hand.
DBStoredType* const s_menuTypes[] = {
    &db_type_rectDef,
    &db_type_windowDef,
    &db_type_ItemKeyHandler,
    &db_type_columnInfo,
    &db_type_listBoxDef,
    &db_type_editFieldDef,
    &db_type_multiDef,
    &s_operandNumber,
    &s_operandString,
    &db_type_Operand,
    &s_entryOperator,
    &s_entryOperand,
    &db_type_expressionEntry,
    &db_type_expressionEntry_ptr,
    &db_type_statement,
    &s_itemNoData,
    &s_itemEditField,
    &s_itemListBox,
    &s_itemMulti,
    &s_itemEnumDvar,
    &db_type_itemDef,
    &db_type_itemDef_ptr,
    &db_type_menuDef,
    &db_type_menuDef_ptr,
    &db_type_MenuList,
};
} // namespace

// The array is static and stays owned here. count must point to a valid int, as it is written
// without a test.
DBStoredType* const* DB_MenuStoredTypes(int* count)
{
    *count = (int)std::size(s_menuTypes);
    return s_menuTypes;
}

// Fills in the one item pointer the load leaves out. It relies on the load's checks: a positive
// count has an array and no slot in it is null. With a count of 0 the array, which may be null, is
// not touched.
void DB_MenuRegistered(menuDef_t* menu)
{
    for (int i = 0; i < menu->itemCount; ++i)
        menu->items[i]->parent = menu;
}

// Carries the runtime window flags of a menu over to its replacement. It must run before incoming
// is copied over current, while current still has its old items to compare with.
void DB_DynamicCloneMenu(XAssetHeader current, XAssetHeader incoming, int flag)
{
    (void)flag;
    menuDef_t* from = current.menu;
    menuDef_t* to = incoming.menu;
    // Index 0 is the whole array in the stored layout, which has room for one client's flags.
    to->window.dynamicFlags[0] = from->window.dynamicFlags[0];
    for (int i = 0; i < to->itemCount; ++i)
    {
        itemDef_s* item = to->items[i];
        // An item without a name cannot be matched with an old one, so it keeps the flags it was
        // loaded with.
        if (!item->window.name)
            continue;
        // The search goes by name, so items may have moved, been added or been dropped. With
        // duplicates the first old item wins: if two were called ok, an incoming ok takes the
        // flags of the first.
        for (int k = 0; k < from->itemCount; ++k)
        {
            const itemDef_s* old = from->items[k];
            if (old->window.name && strcmp(old->window.name, item->window.name) == 0)
            {
                item->window.dynamicFlags[0] = old->window.dynamicFlags[0];
                // Stopping here is what makes the first match count.
                break;
            }
        }
    }
    // A replaced menu keeps no item's focus. The items' parent is the record incoming is copied into, not
    // incoming, which the registry gives back.
    for (int i = 0; i < to->itemCount; ++i)
    {
        // Done after the copying above, which could otherwise bring the focus bit back. Only that
        // bit is cleared; the other copied flags stay.
        to->items[i]->window.dynamicFlags[0] &= ~(int)WINDOW_HASFOCUS;
        // Pointing at to would leave the items with a parent that no longer holds this menu once
        // the copy is made.
        to->items[i]->parent = from;
    }
}
