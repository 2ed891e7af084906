#pragma once
// The X resource database never reaches the window. Any client of the display
// can set it (the root window's RESOURCE_MANAGER, what xrdb does; the setting
// stays until the server resets), and a user's ~/.Xdefaults stands in for it
// when the display has none. Tk would give what it holds to every widget it
// makes: scripts and variable names, and any other setting (a window to embed
// the main window in, bitmaps and cursors read from named files, colours,
// reliefs, visuals and sizes that break the start or make the window
// enormous). Xlib's clients read it too: the font renderer (its resolution,
// which scales every text) and the pointer's shapes (a theme folder, read
// from a named path). The window sets what it shows itself and leaves the
// rest to the toolkit's own defaults, so nothing is taken from the database:
// this program never reads it.

struct _XDisplay;

namespace tovra::tk {

// While one of these lives on a thread, Tk on that thread finds the display's
// resource database present and empty: Tk reads it when a main window's
// option database is first needed (while Tk starts, and again after an
// "option clear"), and looks no further, at ~/.Xdefaults, when it is present.
// The window's interpreter holds one from before Tk starts until it is gone.
// Other threads, and anything that reads other properties, see the display
// as it is.
class ResourceDatabaseShutOut {
public:
    ResourceDatabaseShutOut() noexcept;
    ~ResourceDatabaseShutOut();
    ResourceDatabaseShutOut(const ResourceDatabaseShutOut&) = delete;
    ResourceDatabaseShutOut& operator=(const ResourceDatabaseShutOut&) = delete;

    // Gives Xlib's defaults for `display` (what the font renderer and the
    // pointer's shapes ask for) an empty database instead of the one Xlib
    // would build from the display's resources, ~/.Xdefaults and the file
    // XENVIRONMENT names. Call it before the first font or cursor is made on
    // the display: they keep what they read then. Throws TkError when no
    // database can be made.
    static void empty_defaults(_XDisplay* display);
};

}  // namespace tovra::tk
