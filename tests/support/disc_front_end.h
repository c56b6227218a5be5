// The front end started on the sample disc's menus: the disc's common zone (the code and in-game
// menu lists) and, before a level, its front-end zone added to the database, then the UI started on them as
// the client starts it. Stopping it stops the UI and empties its record; the zones stay until the suite's
// fixture empties the database.
#pragma once

class DiscFrontEnd
{
  public:
    // beforeLevel: no map is set, so the front end's own list ("ui/menus.txt") is loaded too.
    explicit DiscFrontEnd(bool beforeLevel = true);
    ~DiscFrontEnd();
    DiscFrontEnd(const DiscFrontEnd&) = delete;
    DiscFrontEnd& operator=(const DiscFrontEnd&) = delete;
};

// The UI record as a new process finds it: no menu loaded or open and no menu code shown, whatever a test
// before left in it (its menus may live in zones that are gone).
void FrontEnd_ClearRecord();
