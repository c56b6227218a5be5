// Source texts of the scripts being compiled, lines and columns of source positions, and compile error
// reports. No text is kept and no code-to-source map is built, so reports take their short form.
#include "script/scr_parser.h"

#include "core/com_print.h"
#include "core/hunk.h"
#include "core/q_shared.h"
#include "database/database.h"
#include "script/scr_error.h"
#include "script/scr_parsetree.h"
#include "script/scr_variable.h"
#include "script/scr_vm.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>

// Takes script text from a save-game table or the asset database, feeds it to the scanner a line
// at a time, and turns compile failures into console reports that end the load. State sits in two
// arrays indexed by script instance, so the server and client sets do not mix. Scr_AddSourceBuffer
// picks the source and passes each result to Scr_AddSourceBufferInternal, which records it only if
// a lookup table already exists. CompileError reads that record to choose between a bare message
// and one with file, line and column. Scr_ShutdownOpcodeLookup releases the tables.
scrParserPub_t gScrParserPub[SCRIPT_INSTANCE_MAX];
scrParserGlob_t gScrParserGlob[SCRIPT_INSTANCE_MAX];
bool g_loadedImpureScript;

static const char* Scr_InstanceName(scriptInstance_t inst)
{
    // Any instance other than the server one is reported as the client.
    return inst == SCRIPTINSTANCE_SERVER ? "Server" : "Client";
}

// Each table is freed, nulled and has its counters zeroed together, so a second call finds nothing
// left to free.
void Scr_ShutdownOpcodeLookup(scriptInstance_t inst)
{
    scrParserGlob_t& glob = gScrParserGlob[inst];
    scrParserPub_t& pub = gScrParserPub[inst];
    if (glob.opcodeLookup)
    {
        Hunk_FreeDebugMem(glob.opcodeLookup);
        glob.opcodeLookup = nullptr;
    }
    glob.opcodeLookupMaxLen = glob.opcodeLookupLen = 0;
    if (glob.sourcePosLookup)
    {
        Hunk_FreeDebugMem(glob.sourcePosLookup);
        glob.sourcePosLookup = nullptr;
    }
    glob.sourcePosLookupMaxLen = glob.sourcePosLookupLen = 0;
    if (pub.sourceBufferLookup)
    {
        // The entries own their blocks, so these go before the table that points to them. Only buf
        // is freed: sourceBuf points into the same block.
        for (unsigned int i = 0; i < pub.sourceBufferLookupLen; ++i)
            Hunk_FreeDebugMem(pub.sourceBufferLookup[i].buf);
        Hunk_FreeDebugMem(pub.sourceBufferLookup);
        pub.sourceBufferLookup = nullptr;
    }
    pub.sourceBufferLookupLen = 0;
    // The capacity must fall to 0 with the table. A stale one would make Scr_GetNewSourceBuffer
    // skip its allocation and hand out an entry from a null table.
    glob.sourceBufferLookupMaxLen = 0;
    if (glob.saveSourceBufferLookup)
    {
        // Entries already consumed by Scr_AddSourceBuffer lie past the length and are not visited;
        // files without text have no buffer to free.
        for (unsigned int i = 0; i < glob.saveSourceBufferLookupLen; ++i)
            if (glob.saveSourceBufferLookup[i].sourceBuf)
                Hunk_FreeDebugMem(glob.saveSourceBufferLookup[i].sourceBuf);
        Hunk_FreeDebugMem(glob.saveSourceBufferLookup);
        glob.saveSourceBufferLookup = nullptr;
    }
    glob.saveSourceBufferLookupLen = 0;
}

// Returns the next entry unfilled, so the caller must set every field. The pointer holds only
// until a later call grows the table, because growth moves the entries to a new block.
SourceBufferInfo* Scr_GetNewSourceBuffer(scriptInstance_t inst)
{
    scrParserPub_t& pub = gScrParserPub[inst];
    scrParserGlob_t& glob = gScrParserGlob[inst];
    if (pub.sourceBufferLookupLen >= glob.sourceBufferLookupMaxLen)
    {
        // Capacity doubles from 1: 0, 1, 2, 4, 8. The fifth entry, for example, finds length 4 at
        // capacity 4 and moves the table to one of 8.
        const unsigned int newMax = glob.sourceBufferLookupMaxLen ? glob.sourceBufferLookupMaxLen * 2 : 1;
        auto* table = static_cast<SourceBufferInfo*>(
            Hunk_AllocDebugMem(static_cast<int>(sizeof(SourceBufferInfo) * newMax)));
        if (pub.sourceBufferLookupLen)
            std::memcpy(table, pub.sourceBufferLookup, sizeof(SourceBufferInfo) * pub.sourceBufferLookupLen);
        if (pub.sourceBufferLookup)
            Hunk_FreeDebugMem(pub.sourceBufferLookup);
        pub.sourceBufferLookup = table;
        glob.sourceBufferLookupMaxLen = newMax;
    }
    return &pub.sourceBufferLookup[pub.sourceBufferLookupLen++];
}

// Copies name and text into one debug block and records it. With doEolFixup each line end becomes
// a zero byte, the form Scr_GetLineNumInternal counts. The text keeps its length, so source
// positions stay valid in the copy.
void Scr_AddSourceBufferInternal(scriptInstance_t inst, const char* extFilename, const char* codePos,
                                 char* sourceBuf, int len, bool doEolFixup, bool archive)
{
    scrParserPub_t& pub = gScrParserPub[inst];
    // Without a table nothing is recorded, and the null sourceBuf makes CompileError take its
    // short form.
    if (!pub.sourceBufferLookup)
    {
        pub.sourceBuf = nullptr;
        return;
    }
    const int nameLen = static_cast<int>(std::strlen(extFilename));
    // A missing file arrives with length -1; it is clamped for the allocation, while info->len
    // keeps the original value.
    const int textLen = sourceBuf && len > 0 ? len : 0;
    char* block = static_cast<char*>(Hunk_AllocDebugMem(nameLen + 1 + textLen + 2));
    std::memcpy(block, extFilename, static_cast<size_t>(nameLen) + 1);
    char* kept = nullptr;
    if (sourceBuf)
    {
        kept = block + nameLen + 1;
        // The bound is inclusive so that the terminator is copied too.
        for (int i = 0; i <= textLen; ++i)
        {
            char c = sourceBuf[i];
            // In "a\r\nb" only the newline becomes zero and the return stays, giving one line end
            // rather than two; in "a\rb" the lone return becomes zero. Looking one byte ahead
            // stays within the text, since a return is at most the last byte before the
            // terminator.
            if (doEolFixup && (c == '\n' || (c == '\r' && sourceBuf[i + 1] != '\n')))
                c = 0;
            kept[i] = c;
        }
    }
    SourceBufferInfo* info = Scr_GetNewSourceBuffer(inst);
    info->codePos = codePos;
    info->buf = block;
    info->sourceBuf = kept;
    info->len = len;
    // The entry has no place in a sorted order yet.
    info->sortedIndex = -1;
    info->archive = archive;
    if (kept)
        pub.sourceBuf = kept;
}

char* Scr_ReadFile(scriptInstance_t inst, const char* filename, const char* extFilename, const char* codePos,
                   bool archive)
{
    const RawFile* rawfile = DB_FindXAssetHeader(ASSET_TYPE_RAWFILE, extFilename, true, -1).rawfile;
    if (!rawfile || !rawfile->buffer)
    {
        // The missing file still gets an entry, with no text and length -1, so that the table has
        // one for each file asked for.
        Scr_AddSourceBufferInternal(inst, extFilename, codePos, nullptr, -1, true, archive);
        return nullptr;
    }
    // The parser reads the asset's own bytes; the database keeps them while it holds the asset.
    char* text = const_cast<char*>(rawfile->buffer);
    Scr_AddSourceBufferInternal(inst, extFilename, codePos, text, static_cast<int>(std::strlen(text)), true,
                                archive);
    return text;
}

// Archived files come from the save-game table while it has entries; the rest, and all files once
// it is used up, are read from the asset database.
char* Scr_AddSourceBuffer(scriptInstance_t inst, const char* filename, const char* extFilename,
                          const char* codePos, bool archive)
{
    scrParserGlob_t& glob = gScrParserGlob[inst];
    if (archive && glob.saveSourceBufferLookup && glob.saveSourceBufferLookupLen)
    {
        // Entries are taken from the end and matched by position alone, not by name, so archived
        // files must be requested in the reverse of the table's order.
        SaveSourceBufferInfo& saved = glob.saveSourceBufferLookup[--glob.saveSourceBufferLookupLen];
        if (saved.len < 0)
        {
            Scr_AddSourceBufferInternal(inst, extFilename, codePos, nullptr, saved.len, true, archive);
            return nullptr;
        }
        char* copy = static_cast<char*>(Hunk_AllocateTempMemoryHighInternal(saved.len + 1));
        // Saved text has zero bytes for line ends, which would stop the scanner at the first line,
        // so they turn back into newlines: "a", 0, "b" is parsed as "a\nb".
        for (int i = 0; i < saved.len; ++i)
            copy[i] = saved.sourceBuf[i] ? saved.sourceBuf[i] : '\n';
        copy[saved.len] = 0;
        if (saved.sourceBuf)
        {
            // The copy has replaced the saved text, so it is released now instead of at shutdown.
            Hunk_FreeDebugMem(saved.sourceBuf);
            saved.sourceBuf = nullptr;
        }
        Scr_AddSourceBufferInternal(inst, extFilename, codePos, copy, saved.len, true, archive);
        return copy;
    }
    return Scr_ReadFile(inst, filename, extFilename, codePos, archive);
}

// Finds the file holding a code position by searching from the newest entry for the first start at
// or below it. This relies on later files having higher code addresses. With starts 100, 200 and
// 300, position 250 gives index 1.
unsigned int Scr_GetSourceBuffer(scriptInstance_t inst, const char* codePos)
{
    const scrParserPub_t& pub = gScrParserPub[inst];
    for (unsigned int i = pub.sourceBufferLookupLen; i-- > 1;)
    {
        const char* start = pub.sourceBufferLookup[i].codePos;
        if (start && start <= codePos)
            return i;
    }
    // Entry 0 is never compared: it is the fallback, also returned when the table is empty.
    return 0;
}

unsigned int Scr_GetLineNumInternal(const char* buf, unsigned int sourcePos, const char** startLine, int* col)
{
    *startLine = buf;
    unsigned int line = 0;
    for (unsigned int i = 0; i < sourcePos; ++i)
    {
        if (!buf[i])
        {
            ++line;
            *startLine = buf + i + 1;
        }
    }
    *col = static_cast<int>(buf + sourcePos - *startLine);
    return line;
}

void Scr_CopyFormattedLine(char* line, const char* rawLine)
{
    int n = static_cast<int>(std::strlen(rawLine));
    if (n > SCR_MAX_ERROR_TEXT - 1)
        n = SCR_MAX_ERROR_TEXT - 1;
    // A tab becomes one space, so that each character fills one column and the marker of
    // Scr_PrintSourcePos lines up.
    for (int i = 0; i < n; ++i)
        line[i] = rawLine[i] == '\t' ? ' ' : rawLine[i];
    // The return left over from a "\r\n" pair is dropped here.
    if (n > 0 && line[n - 1] == '\r')
        line[n - 1] = 0;
    line[n] = 0;
}

unsigned int Scr_GetLineInfo(const char* buf, unsigned int sourcePos, int* col, char* line)
{
    if (!buf)
    {
        *col = 0;
        *line = 0;
        return 0;
    }
    const char* startLine;
    const unsigned int lineNum = Scr_GetLineNumInternal(buf, sourcePos, &startLine, col);
    Scr_CopyFormattedLine(line, startLine);
    return lineNum;
}

void Scr_PrintSourcePos(scriptInstance_t inst, int channel, const char* filename, const char* buf,
                        unsigned int sourcePos)
{
    char line[SCR_MAX_ERROR_TEXT];
    int col;
    const unsigned int lineNum = Scr_GetLineInfo(buf, sourcePos, &col, line);
    char text[SCR_MAX_ERROR_TEXT + 64];
    // Lines are counted from 0 internally and shown from 1.
    std::snprintf(text, sizeof(text), "(file '%s'%s, line %d)\n", filename,
                  gScrParserGlob[inst].saveSourceBufferLookup ? " (savegame)" : "",
                  static_cast<int>(lineNum) + 1);
    Com_PrintMessage(channel, text, 0);
    std::snprintf(text, sizeof(text), "%s\n", line);
    Com_PrintMessage(channel, text, 0);
    // Pads with col spaces to put the asterisk under the offending character.
    for (int i = 0; i < col; ++i)
        Com_PrintMessage(channel, " ", 0);
    Com_PrintMessage(channel, "*\n", 0);
}

void Scr_GetTextSourcePos(scriptInstance_t inst, const char* buf, const char* codePos, char* line)
{
    *line = 0;
}

#ifdef BRANDVELL_TEST_HOOKS
unsigned int g_scrLastCompileErrorPos;
#endif

void CompileError(scriptInstance_t inst, unsigned int sourcePos, const char* format, ...)
{
#ifdef BRANDVELL_TEST_HOOKS
    g_scrLastCompileErrorPos = sourcePos;
#endif
    // A report with nothing to convert (most of them) is copied as the formatting would copy it.
    char text[SCR_MAX_ERROR_TEXT];
    if (!std::strchr(format, '%'))
    {
        // Cuts at 1023 bytes plus terminator, just as vsnprintf does in the other branch.
        const size_t n = strnlen(format, SCR_MAX_ERROR_TEXT - 1);
        std::memcpy(text, format, n);
        text[n] = 0;
    }
    else
    {
        va_list args;
        va_start(args, format);
        std::vsnprintf(text, SCR_MAX_ERROR_TEXT, format, args);
        va_end(args);
    }

    scrVarPub_t& varPub = gScrVarPub[inst];
    // In evaluation mode the error is stored for the caller and nothing is printed or dropped.
    // Only the first message is kept, and callers must be ready for this function to return.
    if (varPub.evaluate)
    {
        if (!varPub.error_message)
            varPub.error_message = va("%s", text);
        return;
    }
    // The node memory must go before Com_Error, which does not come back here; the parse tree is
    // unusable from this point.
    Scr_ShutdownAllocNode(inst);
    const bool server = inst == SCRIPTINSTANCE_SERVER;
    const char* instName = Scr_InstanceName(inst);
    // The prints are texts made already, each with the prefix its format gave: the header says "error"
    // and gets "^1" alone; the blank line and the report with either ending say no "error" and get
    // "^1Error: ".
    Com_PrintErrorJoined(CON_CHANNEL_PARSERSCRIPT, {"\n"});
    Com_PrintErrorTitleJoined(CON_CHANNEL_PARSERSCRIPT,
                              {server ? "******* Server script compile error *******\n"
                                      : "******* Client script compile error *******\n"});
    char line[SCR_MAX_ERROR_TEXT];
    const scrParserPub_t& pub = gScrParserPub[inst];
    if (!varPub.developer || !pub.sourceBuf)
    {
        Com_PrintErrorJoined(CON_CHANNEL_PARSERSCRIPT, {text, "\n"});
        // The final message always prints a source line, so it needs an empty one here.
        line[0] = 0;
    }
    else
    {
        Com_PrintErrorJoined(CON_CHANNEL_PARSERSCRIPT, {text, ": "});
        Scr_PrintSourcePos(inst, CON_CHANNEL_PARSERSCRIPT, pub.scriptfilename, pub.sourceBuf, sourcePos);
        int col;
        Scr_GetLineInfo(pub.sourceBuf, sourcePos, &col, line);
    }
    Com_Printf(CON_CHANNEL_PARSERSCRIPT, "************************************\n");
    Com_Error(ERR_SCRIPT_DROP, PLAIN_TEXT " %s script compile error\n%s\n%s\n(see console for details)\n",
              instName, text, line);
}

void CompileError2(scriptInstance_t inst, const char* codePos, const char* format, ...)
{
    const char* instName = Scr_InstanceName(inst);
    Com_PrintError(CON_CHANNEL_PARSERSCRIPT, "\n");
    Com_PrintError(CON_CHANNEL_PARSERSCRIPT, "******* %s script compile error *******\n", instName);
    char text[SCR_MAX_ERROR_TEXT];
    va_list args;
    va_start(args, format);
    std::vsnprintf(text, sizeof(text), format, args);
    va_end(args);
    Com_PrintError(CON_CHANNEL_PARSERSCRIPT, "%s: ", text);
    Scr_PrintPrevCodePos(inst, CON_CHANNEL_PARSERSCRIPT, codePos, 0);
    Com_Printf(CON_CHANNEL_PARSERSCRIPT, "************************************\n");
    char line[SCR_MAX_ERROR_TEXT];
    // Yields an empty line, so the drop message carries only the error text; the position goes to
    // the console through Scr_PrintPrevCodePos.
    Scr_GetTextSourcePos(inst, nullptr, codePos, line);
    Com_Error(ERR_SCRIPT_DROP, PLAIN_TEXT "%s script compile error\n%s\n%s\n(see console for details)\n",
              instName, text, line);
    // ERR_SCRIPT_DROP never returns.
    __builtin_unreachable();
}

// Copies raw bytes without adding a terminator; the caller relies on the returned count.
int Scr_ScanFile(scriptInstance_t inst, char* buf, int maxSize)
{
    // Up to a line at a time: through the first newline, or up to the end of the text, where the
    // loader's text follows the first one. The ends are found by the C library, not a compare per byte.
    scrCompilePub_t& comp = gScrCompilePub[inst];
    if (maxSize <= 0)
        return 0;
    // The search is bounded by maxSize and stops at the terminator, so one call never runs past
    // the end of the current text.
    const size_t len = strnlen(comp.in_ptr, static_cast<size_t>(maxSize));
    const void* newline = std::memchr(comp.in_ptr, '\n', len);
    const size_t n = newline ? static_cast<size_t>(static_cast<const char*>(newline) - comp.in_ptr) + 1 : len;
    std::memcpy(buf, comp.in_ptr, n);
    comp.in_ptr += n;
    // Spare room and no newline mean that the current text has ended. If it holds "ab" and maxSize
    // is 10, this call returns 2 and the next reads from parseBuf. Clearing parseBuf makes the
    // switch happen once, so the end of the second text yields 0.
    if (!newline && n < static_cast<size_t>(maxSize) && comp.parseBuf)
    {
        comp.in_ptr = comp.parseBuf;
        comp.parseBuf = nullptr;
    }
    return static_cast<int>(n);
}
