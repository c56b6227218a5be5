// Movies played as a test needs them: the stand-in's containers on a test disc, the movie thread spawned
// as the display's creation spawns it, the clock virtual so that every wait and frame time is exact, and
// the host step run as the back end's frames run it, one call a frame.
#pragma once

#include "support/disc_flash.h"
#include "tools/movie_writer.h"

#include <string>

class MoviePlayback
{
  public:
    // Physical memory set up and the disc mounted on the folders; the thread runs from here on.
    explicit MoviePlayback(DiscFlashFolders& folders);
    ~MoviePlayback();
    MoviePlayback(const MoviePlayback&) = delete;
    MoviePlayback& operator=(const MoviePlayback&) = delete;

    // "video/<name>.bik" on the disc (mounted again).
    void WriteMovie(const std::string& name, const MovieDescription& description);
    // The host step, count times, each followed by the rest of a frame of 60 a second.
    void Step(int count = 1);
    // Requests the movie and steps until it plays; false when it did not within a second of frames.
    bool Play(const char* name, unsigned int flags);

  private:
    DiscFlashFolders& folders_;
};
