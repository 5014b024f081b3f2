// The end-to-end tests' eyes and hands on the X display, and their measuring tape for
// screenshots and recorded sound. Each subcommand does one small thing and prints plain
// numbers for the shell scripts to compare; exit 1 means "not found / failed".
#include <SDL.h>
#include <SDL_image.h>
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace {

// Messages go to standard error, so a script capturing standard output gets no text in place of a
// number. std::exit runs the handlers set with atexit, so an open display is closed too.
[[noreturn]] void Die(const std::string& what) {
    std::fprintf(stderr, "probe: %s\n", what.c_str());
    std::exit(1);
}

int ToInt(const char* s) {
    char* end = nullptr;
    // Base 0 takes decimal, 0x and leading-zero octal: "0x10" is 16 and "010" is 8. An empty
    // string or trailing text such as "12px" ends the run.
    const long v = std::strtol(s, &end, 0);
    if (!*s || *end) Die(std::string("not a number: ") + s);
    return static_cast<int>(v);
}

// --- X side ---

// The one connection of a run, closed at exit whichever way a command returns.
Display* opened = nullptr;

// Some commands call this themselves and it runs again at exit; clearing the pointer turns the
// second call into a no-op.
void CloseDisplay() {
    if (opened) XCloseDisplay(opened);
    opened = nullptr;
}

Display* Open() {
    Display* d = XOpenDisplay(nullptr);
    if (!d) Die("cannot open the display");
    opened = d;
    std::atexit(CloseDisplay);
    return d;
}

// Prefers the UTF-8 caption in _NET_WM_NAME and falls back to the older WM_NAME through
// XFetchName. The result is empty when neither can be read.
std::string WindowName(Display* d, Window w) {
    Atom netName = XInternAtom(d, "_NET_WM_NAME", False);
    Atom utf8 = XInternAtom(d, "UTF8_STRING", False);
    Atom type;
    int format;
    unsigned long count, after;
    unsigned char* data = nullptr;
    std::string name;
    // The length 1024 counts 32-bit units, so up to 4096 bytes of caption are read. A missing
    // property still returns Success but leaves data null, which leads to the fallback.
    if (XGetWindowProperty(d, w, netName, 0, 1024, False, utf8, &type, &format, &count, &after, &data) ==
            Success &&
        data) {
        name.assign(reinterpret_cast<char*>(data), count);
        XFree(data);
        return name;
    }
    char* legacy = nullptr;
    if (XFetchName(d, w, &legacy) && legacy) {
        name = legacy;
        XFree(legacy);
    }
    return name;
}

// Viewable windows anywhere under the root whose caption is exactly `name`.
void FindWindows(Display* d, Window w, const std::string& name, std::vector<Window>& found) {
    XWindowAttributes a;
    // The root is only a starting point for the walk and is never a match itself.
    if (w != DefaultRootWindow(d)) {
        // A window that has vanished ends only its own branch; the walk goes on with its siblings.
        if (!XGetWindowAttributes(d, w, &a)) return;
        // A match does not stop the descent, so a parent and its child with the same caption are
        // both found, the parent first.
        if (a.map_state == IsViewable && WindowName(d, w) == name) found.push_back(w);
    }
    Window root, parent, *children = nullptr;
    unsigned n = 0;
    if (!XQueryTree(d, w, &root, &parent, &children, &n)) return;
    for (unsigned i = 0; i < n; ++i) FindWindows(d, children[i], name, found);
    // Xlib allocates the child list and gives null when there are no children.
    if (children) XFree(children);
}

std::vector<Window> Windows(Display* d, const std::string& name) {
    std::vector<Window> found;
    FindWindows(d, DefaultRootWindow(d), name, found);
    return found;
}

// Xlib's default handler ends the process on a protocol error. With this one installed the failed
// call just returns its failure value, which FindWindows checks.
int IgnoreXErrors(Display*, XErrorEvent*) {
    return 0;
}

// Asks the window to close rather than destroying it, so the program behind it runs its own quit
// handling and may take its time.
void SendDeleteWindow(Display* d, Window w) {
    XEvent e{};
    e.xclient.type = ClientMessage;
    e.xclient.window = w;
    e.xclient.message_type = XInternAtom(d, "WM_PROTOCOLS", False);
    e.xclient.format = 32;
    e.xclient.data.l[0] = static_cast<long>(XInternAtom(d, "WM_DELETE_WINDOW", False));
    e.xclient.data.l[1] = CurrentTime;
    // With an empty event mask the server delivers the event to the client that created the
    // window, whatever events it has selected.
    XSendEvent(d, w, False, NoEventMask, &e);
    // No reply is awaited, so the request has to be pushed out of Xlib's buffer here.
    XFlush(d);
}

// RGB24 stores red, green and blue as consecutive bytes, which lets the callers write pixels
// directly. The caller frees the surface.
SDL_Surface* NewRgbSurface(int w, int h) {
    SDL_Surface* s = SDL_CreateRGBSurfaceWithFormat(0, w, h, 24, SDL_PIXELFORMAT_RGB24);
    if (!s) Die(SDL_GetError());
    return s;
}

void SaveShot(Display* d, Window w, const char* path) {
    XWindowAttributes a;
    if (!XGetWindowAttributes(d, w, &a)) Die("no such window");
    // Lets the server finish earlier requests first, so their time does not count into the
    // measured interval.
    XSync(d, False);
    const auto before = std::chrono::system_clock::now();
    // The clock is read on both sides of this round trip: 1000 ms before and 1010 ms after are
    // reported as 1005.
    XImage* img = XGetImage(d, w, 0, 0, a.width, a.height, AllPlanes, ZPixmap);
    const auto after = std::chrono::system_clock::now();
    if (!img) Die("XGetImage failed");
    // When the picture was taken, in milliseconds since the epoch, for measuring rates.
    const auto taken = before + (after - before) / 2;
    std::printf("%lld\n",
                static_cast<long long>(
                    std::chrono::duration_cast<std::chrono::milliseconds>(taken.time_since_epoch()).count()));
    SDL_Surface* s = NewRgbSurface(a.width, a.height);
    // Counts the zero bits below a channel's mask, so 0xFF0000 gives 16. An empty mask gives 0
    // instead of looping forever.
    auto shift = [](unsigned long mask) {
        int n = 0;
        while (mask && !(mask & 1)) mask >>= 1, ++n;
        return n;
    };
    const int rs = shift(img->red_mask), gs = shift(img->green_mask), bs = shift(img->blue_mask);
    for (int y = 0; y < a.height; ++y) {
        // Rows may be padded, so each one is found through the pitch and not through three times
        // the width.
        auto* row = static_cast<std::uint8_t*>(s->pixels) + y * s->pitch;
        for (int x = 0; x < a.width; ++x) {
            const unsigned long p = XGetPixel(img, x, y);
            // Masking and shifting isolate one channel: pixel 0x336699 with the mask 0xFF00 and
            // shift 8 gives 0x66.
            row[3 * x] = static_cast<std::uint8_t>((p & img->red_mask) >> rs);
            row[3 * x + 1] = static_cast<std::uint8_t>((p & img->green_mask) >> gs);
            row[3 * x + 2] = static_cast<std::uint8_t>((p & img->blue_mask) >> bs);
        }
    }
    XDestroyImage(img);
    if (IMG_SavePNG(s, path) != 0) Die(std::string("cannot write ") + path);
    SDL_FreeSurface(s);
}

// --- Picture side ---

struct Picture {
    int w = 0, h = 0;
    // Three bytes per pixel, row after row without padding. In a picture 10 wide, at(2, 1) points
    // to byte (1 * 10 + 2) * 3 = 36. at() checks no bounds, so callers have to.
    std::vector<std::uint8_t> rgb;
    const std::uint8_t* at(int x, int y) const { return &rgb[(static_cast<std::size_t>(y) * w + x) * 3]; }
};

Picture Load(const char* path) {
    SDL_Surface* raw = IMG_Load(path);
    if (!raw) Die(std::string("cannot read ") + path + ": " + IMG_GetError());
    // A picture with an alpha channel is taken as drawn over the game's black screen.
    SDL_Surface* s = SDL_ConvertSurfaceFormat(raw, SDL_PIXELFORMAT_RGBA32, 0);
    SDL_FreeSurface(raw);
    if (!s) Die(SDL_GetError());
    Picture p;
    p.w = s->w;
    p.h = s->h;
    p.rgb.resize(static_cast<std::size_t>(p.w) * p.h * 3);
    for (int y = 0; y < p.h; ++y) {
        const auto* row = static_cast<const std::uint8_t*>(s->pixels) + y * s->pitch;
        // Over black, blending is the channel times alpha divided by 255, with 127 added for
        // rounding: 200 at alpha 128 becomes 25727 / 255 = 100. Opaque pixels keep their values.
        for (int x = 0; x < p.w; ++x)
            for (int c = 0; c < 3; ++c)
                p.rgb[(static_cast<std::size_t>(y) * p.w + x) * 3 + c] =
                    static_cast<std::uint8_t>((row[4 * x + c] * row[4 * x + 3] + 127) / 255);
    }
    SDL_FreeSurface(s);
    return p;
}

struct Rect {
    int x0, y0, x1, y1;  // half-open
};

// x y w h from argv[i..i+3], or the whole picture; clipped.
Rect ParseRegion(const Picture& p, int argc, char** argv, int i) {
    Rect b{0, 0, p.w, p.h};
    // With fewer than four arguments from i on, they are ignored and the whole picture is used.
    // Otherwise "10 20 30 40" becomes x from 10 to 40 and y from 20 to 60, ends excluded.
    if (argc >= i + 4) {
        b = {ToInt(argv[i]), ToInt(argv[i + 1]), 0, 0};
        b.x1 = b.x0 + ToInt(argv[i + 2]);
        b.y1 = b.y0 + ToInt(argv[i + 3]);
    }
    // A region partly outside shrinks to the part inside: x -5 with width 20 becomes 0 to 15. One
    // wholly outside ends the run, so callers can count on at least one pixel.
    b.x0 = std::max(b.x0, 0), b.y0 = std::max(b.y0, 0);
    b.x1 = std::min(b.x1, p.w), b.y1 = std::min(b.y1, p.h);
    if (b.x0 >= b.x1 || b.y0 >= b.y1) Die("empty region");
    return b;
}

// The tolerance holds for each channel separately, not for their sum: with tol 5, a difference of
// 5 in all three still passes, while 6 in one does not. Zero asks for equality.
bool Near(const std::uint8_t* a, const std::uint8_t* b, int tol) {
    for (int c = 0; c < 3; ++c)
        if (std::abs(a[c] - b[c]) > tol) return false;
    return true;
}

// --- The game's in-game clock, read off the screen ---
// Digits of the status panel are cells of a fixed-pitch font; each is compared, as the mask
// of pixels in the text's exact colour, with masks cut from reference pictures whose clock
// showed known values.
struct Glyphs {
    // Size of a character cell in pixels, taken from the glyph file so that cells are cut as large
    // as the masks were.
    int cellW = 0, cellH = 0;
    std::vector<std::vector<bool>> masks;  // index = digit
};

// Marks the pixels that have exactly this colour, row by row; shades from smoothed edges do not
// count. Pixels past the right or bottom edge are false, so the mask keeps its full size and can
// be compared with ==.
std::vector<bool> CellMask(const Picture& p, int x0, int y0, int w, int h, const std::uint8_t* rgb) {
    std::vector<bool> m(static_cast<std::size_t>(w) * h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const int px = x0 + x, py = y0 + y;
            m[static_cast<std::size_t>(y) * w + x] =
                px < p.w && py < p.h && std::memcmp(p.at(px, py), rgb, 3) == 0;
        }
    return m;
}

// Status 2 sets a wrong call apart from status 1, which means not found or failed.
int Usage() {
    std::fputs(
        "usage: probe COMMAND ...\n"
        "  wait-window NAME SECONDS     id of a viewable window captioned NAME\n"
        "  count-windows NAME           how many viewable windows are captioned NAME\n"
        "  caption WIN                  the window's caption (UTF-8)\n"
        "  geometry WIN                 x y width height screenwidth screenheight\n"
        "  size-hints WIN               minw minh maxw maxh (0 where unset)\n"
        "  close WIN                    send WM_DELETE_WINDOW, as a window manager's close box\n"
        "  focus WIN                    give WIN the keyboard focus\n"
        "  decoy                        map a window of its own, focus it, print its id, stay\n"
        "                               until standard input closes\n"
        "  shot WIN FILE.png            screenshot of the window; prints when it was taken\n"
        "                               (milliseconds since the epoch)\n"
        "  size FILE                    width height of a picture\n"
        "  pixel FILE X Y               r g b\n"
        "  count FILE R G B [TOL [X Y W H]]  pixels of that colour (within TOL)\n"
        "  differ A B [X Y W H]         pixels that differ at all\n"
        "  differ-scaled SHOT REF K X Y  pixels of SHOT from (X, Y) on that differ from REF\n"
        "                               scaled K times by pixel replication\n"
        "  unscale SHOT K X Y W H OUT   the W x H picture of every K-th pixel from (X, Y) on:\n"
        "                               a frame shown K times larger, back at its own size;\n"
        "                               prints the pixels around it that are not black and\n"
        "                               those in it that differ from their K x K block\n"
        "  similar SHOT REF TOL KEY [X Y W H [RX RY]]  share of the region's pixels within TOL\n"
        "                               of REF's (from RX, RY on); REF pixels of the KEY\n"
        "                               colour (R,G,B or none) count as black\n"
        "  lit-box FILE X Y W H         bounding box x0 y0 x1 y1 of non-black pixels\n"
        "  glyphs OUT R G B X Y CELLW CELLH REF0..REF9   digit masks of a clock cell\n"
        "  read-clock FILE GLYPHS X Y   frames shown by a m:ss:ff clock whose minute digit\n"
        "                               cell starts at X, Y\n"
        "  sound FILE FROM TO           peak of signed 16-bit samples in bytes [FROM, TO)\n",
        stderr);
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) return Usage();
    const std::string cmd = argv[1];
    // Counts the arguments after the command: need(2) asks for argc of at least 4, so argv[2] and
    // argv[3] exist.
    const auto need = [&](int n) {
        if (argc < n + 2) std::exit(Usage());
    };

    if (cmd == "wait-window") {
        need(2);
        Display* d = Open();
        XSetErrorHandler(IgnoreXErrors);  // windows may vanish while the tree is walked
        // Fractions of a second work: "1.5" becomes 1500 ms.
        const auto deadline = std::chrono::steady_clock::now() +
                              std::chrono::milliseconds(static_cast<int>(std::atof(argv[3]) * 1000));
        // The test comes after the search, so even 0 seconds looks once.
        do {
            const auto found = Windows(d, argv[2]);
            if (!found.empty()) {
                std::printf("%lu\n", found.front());
                return 0;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        } while (std::chrono::steady_clock::now() < deadline);
        return 1;
    }
    if (cmd == "count-windows") {
        need(1);
        Display* d = Open();
        XSetErrorHandler(IgnoreXErrors);
        // Finding none is a valid answer here: it prints 0 and succeeds, unlike wait-window.
        std::printf("%zu\n", Windows(d, argv[2]).size());
        return 0;
    }
    if (cmd == "caption" || cmd == "geometry" || cmd == "size-hints" || cmd == "close" || cmd == "focus" ||
        cmd == "shot") {
        need(cmd == "shot" ? 2 : 1);
        Display* d = Open();
        // Base 0 takes the decimal ids printed by wait-window and decoy as well as hexadecimal
        // ones.
        const Window w = static_cast<Window>(std::strtoul(argv[2], nullptr, 0));
        XWindowAttributes a;
        if (!XGetWindowAttributes(d, w, &a)) Die("no such window");
        if (cmd == "caption") {
            std::printf("%s\n", WindowName(d, w).c_str());
        } else if (cmd == "geometry") {
            int x = 0, y = 0;
            Window child;
            // A window manager may put the window inside a frame, which makes the position in its
            // attributes relative to that frame. Translating its corner (0, 0) to the root gives
            // the place on the screen.
            XTranslateCoordinates(d, w, DefaultRootWindow(d), 0, 0, &x, &y, &child);
            std::printf("%d %d %d %d %d %d\n", x, y, a.width, a.height, DisplayWidth(d, DefaultScreen(d)),
                        DisplayHeight(d, DefaultScreen(d)));
        } else if (cmd == "size-hints") {
            XSizeHints hints{};
            long supplied = 0;
            // Without hints the flags are cleared, so both limits print as 0 rather than as a
            // failure.
            if (!XGetWMNormalHints(d, w, &hints, &supplied)) hints.flags = 0;
            const bool min = hints.flags & PMinSize, max = hints.flags & PMaxSize;
            std::printf("%d %d %d %d\n", min ? hints.min_width : 0, min ? hints.min_height : 0,
                        max ? hints.max_width : 0, max ? hints.max_height : 0);
        } else if (cmd == "close") {
            SendDeleteWindow(d, w);
        } else if (cmd == "focus") {
            XSetInputFocus(d, w, RevertToParent, CurrentTime);
            // Waits until the server has handled the focus change, so it is done when the command
            // returns.
            XSync(d, False);
        } else {
            SaveShot(d, w, argv[3]);
        }
        CloseDisplay();
        return 0;
    }
    if (cmd == "decoy") {
        Display* d = Open();
        const Window w = XCreateSimpleWindow(d, DefaultRootWindow(d), 0, 0, 64, 64, 0, 0, 0xFFFFFF);
        XStoreName(d, w, "decoy");
        // Events have to be selected before the window is mapped, or MapNotify would not arrive
        // and the loop below would wait forever.
        XSelectInput(d, w, ExposureMask | StructureNotifyMask);
        XMapRaised(d, w);
        for (XEvent e;;) {  // focus can only go to a viewable window
            XNextEvent(d, &e);
            if (e.type == MapNotify) break;
        }
        XSetInputFocus(d, w, RevertToParent, CurrentTime);
        XSync(d, False);
        std::printf("%lu\n", w);
        // Standard output into a pipe is buffered. Without the flush a script waiting for the id
        // would get nothing while this process sits in read.
        std::fflush(stdout);
        char c;
        // The input's content does not matter; the loop ends at end of file, so the caller keeps
        // the window alive by holding the pipe open.
        while (read(0, &c, 1) > 0) {}
        XDestroyWindow(d, w);
        CloseDisplay();
        return 0;
    }
    if (cmd == "size") {
        need(1);
        const Picture p = Load(argv[2]);
        std::printf("%d %d\n", p.w, p.h);
        return 0;
    }
    if (cmd == "pixel") {
        need(3);
        const Picture p = Load(argv[2]);
        const int x = ToInt(argv[3]), y = ToInt(argv[4]);
        // at() would read out of bounds for a point outside, so it is checked here.
        if (x < 0 || y < 0 || x >= p.w || y >= p.h) Die("outside the picture");
        std::printf("%d %d %d\n", p.at(x, y)[0], p.at(x, y)[1], p.at(x, y)[2]);
        return 0;
    }
    if (cmd == "count") {
        need(4);
        const Picture p = Load(argv[2]);
        const std::uint8_t rgb[3] = {static_cast<std::uint8_t>(ToInt(argv[3])),
                                     static_cast<std::uint8_t>(ToInt(argv[4])),
                                     static_cast<std::uint8_t>(ToInt(argv[5]))};
        const int tol = argc > 6 ? ToInt(argv[6]) : 0;
        // The region starts at the argument after TOL, so giving a region means giving a tolerance
        // too.
        const Rect b = ParseRegion(p, argc, argv, 7);
        long n = 0;
        for (int y = b.y0; y < b.y1; ++y)
            for (int x = b.x0; x < b.x1; ++x) n += Near(p.at(x, y), rgb, tol);
        std::printf("%ld\n", n);
        return 0;
    }
    if (cmd == "differ") {
        need(2);
        const Picture a = Load(argv[2]), b = Load(argv[3]);
        // Equal sizes let a region clipped to the first picture index the second one as well.
        if (a.w != b.w || a.h != b.h) Die("pictures differ in size");
        const Rect r = ParseRegion(a, argc, argv, 4);
        long n = 0;
        for (int y = r.y0; y < r.y1; ++y)
            for (int x = r.x0; x < r.x1; ++x) n += std::memcmp(a.at(x, y), b.at(x, y), 3) != 0;
        std::printf("%ld\n", n);
        return 0;
    }
    if (cmd == "differ-scaled") {
        need(5);
        const Picture shot = Load(argv[2]), ref = Load(argv[3]);
        const int k = ToInt(argv[4]), x0 = ToInt(argv[5]), y0 = ToInt(argv[6]);
        // Keeps the loops below inside the shot: a reference 320 wide at K 2 and X 10 needs a shot
        // at least 650 wide. A K below 1 would also break the divisions by k.
        if (k < 1 || x0 < 0 || y0 < 0 || x0 + ref.w * k > shot.w || y0 + ref.h * k > shot.h)
            Die("the scaled reference does not fit in the shot there");
        long n = 0;
        // Walks the shot's pixels and finds each one's source by integer division: with K 3,
        // columns 0, 1 and 2 come from reference column 0, and column 3 from column 1.
        for (int y = 0; y < ref.h * k; ++y)
            for (int x = 0; x < ref.w * k; ++x)
                n += std::memcmp(shot.at(x0 + x, y0 + y), ref.at(x / k, y / k), 3) != 0;
        std::printf("%ld\n", n);
        return 0;
    }
    if (cmd == "unscale") {
        need(7);
        const Picture shot = Load(argv[2]);
        const int k = ToInt(argv[3]), x0 = ToInt(argv[4]), y0 = ToInt(argv[5]), w = ToInt(argv[6]),
                  h = ToInt(argv[7]);
        if (k < 1 || w < 1 || h < 1 || x0 < 0 || y0 < 0 || x0 + w * k > shot.w || y0 + h * k > shot.h)
            Die("the region reaches past the shot");
        SDL_Surface* s = NewRgbSurface(w, h);
        // Takes the top left pixel of each K x K block. Whether the rest of the block agrees is
        // counted separately below.
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                std::memcpy(static_cast<std::uint8_t*>(s->pixels) + y * s->pitch + 3 * x,
                            shot.at(x0 + x * k, y0 + y * k), 3);
        if (IMG_SavePNG(s, argv[8]) != 0) Die(std::string("cannot write ") + argv[8]);
        SDL_FreeSurface(s);
        const std::uint8_t black[3] = {0, 0, 0};
        long around = 0, unlike = 0;
        for (int y = 0; y < shot.h; ++y)
            for (int x = 0; x < shot.w; ++x) {
                // Pixels outside the enlarged frame should be black; those inside are compared
                // with their block's top left pixel. With K 3 and X 10, column 15 is 5 in, 5 % 3
                // is 2, so it is compared with column 13. An evenly scaled frame on a black
                // surround prints "0 0".
                if (x < x0 || x >= x0 + w * k || y < y0 || y >= y0 + h * k)
                    around += std::memcmp(shot.at(x, y), black, 3) != 0;
                else
                    unlike += std::memcmp(shot.at(x, y), shot.at(x - (x - x0) % k, y - (y - y0) % k), 3) != 0;
            }
        std::printf("%ld %ld\n", around, unlike);
        return 0;
    }
    if (cmd == "similar") {
        need(4);
        const Picture shot = Load(argv[2]), ref = Load(argv[3]);
        const int tol = ToInt(argv[4]);
        std::uint8_t key[3] = {0, 0, 0};
        // With "none", black reference pixels are compared like any others and nothing is
        // replaced.
        const bool keyed = std::strcmp(argv[5], "none") != 0;
        if (keyed) {
            int r, g, b;
            if (std::sscanf(argv[5], "%d,%d,%d", &r, &g, &b) != 3) Die("key colour must be R,G,B or none");
            key[0] = static_cast<std::uint8_t>(r), key[1] = static_cast<std::uint8_t>(g),
            key[2] = static_cast<std::uint8_t>(b);
        }
        const Rect r = ParseRegion(shot, argc, argv, 6);
        // The reference may be shifted: a picture drawn with its corner at (X - RX, Y - RY).
        const int dx = argc >= 12 ? ToInt(argv[10]) - r.x0 : 0, dy = argc >= 12 ? ToInt(argv[11]) - r.y0 : 0;
        // The region was clipped to the shot only, so its shifted corners are checked against the
        // reference. With X 100 and RX 0 the shift is -100, and shot column 100 is compared with
        // reference column 0.
        if (r.x0 + dx < 0 || r.y0 + dy < 0 || r.x1 + dx > ref.w || r.y1 + dy > ref.h)
            Die("the region reaches past the reference");
        const std::uint8_t black[3] = {0, 0, 0};
        long close = 0;
        for (int y = r.y0; y < r.y1; ++y)
            for (int x = r.x0; x < r.x1; ++x) {
                const std::uint8_t* want = ref.at(x + dx, y + dy);
                // Pixels in the key colour stand for places where nothing is drawn, so the shot is
                // expected to be black there.
                if (keyed && std::memcmp(want, key, 3) == 0) want = black;
                close += Near(shot.at(x, y), want, tol);
            }
        // The share runs from 0 to 1. The area cannot be zero, because ParseRegion refuses an
        // empty region.
        std::printf("%.4f\n",
                    static_cast<double>(close) / (static_cast<double>(r.x1 - r.x0) * (r.y1 - r.y0)));
        return 0;
    }
    if (cmd == "lit-box") {
        need(5);
        const Picture p = Load(argv[2]);
        const Rect r = ParseRegion(p, argc, argv, 3);
        // Starts inside out, with the minimum at the far edge and the maximum just before the near
        // one. The first lit pixel sets all four; for columns 0 to 10 with nothing lit, x0 stays
        // 10 and x1 stays -1, which the test below recognises.
        Rect b{r.x1, r.y1, r.x0 - 1, r.y0 - 1};
        const std::uint8_t black[3] = {0, 0, 0};
        for (int y = r.y0; y < r.y1; ++y)
            for (int x = r.x0; x < r.x1; ++x)
                if (std::memcmp(p.at(x, y), black, 3) != 0) {
                    b.x0 = std::min(b.x0, x), b.y0 = std::min(b.y0, y);
                    b.x1 = std::max(b.x1, x), b.y1 = std::max(b.y1, y);
                }
        if (b.x1 < b.x0) {
            std::printf("none\n");
            return 1;
        }
        // The box holds the last lit pixel itself; adding 1 makes the ends exclusive. A single lit
        // pixel at (4, 7) prints "4 7 5 8".
        std::printf("%d %d %d %d\n", b.x0, b.y0, b.x1 + 1, b.y1 + 1);
        return 0;
    }
    if (cmd == "glyphs") {
        need(17);
        const std::uint8_t rgb[3] = {static_cast<std::uint8_t>(ToInt(argv[3])),
                                     static_cast<std::uint8_t>(ToInt(argv[4])),
                                     static_cast<std::uint8_t>(ToInt(argv[5]))};
        const int x = ToInt(argv[6]), y = ToInt(argv[7]), cw = ToInt(argv[8]), ch = ToInt(argv[9]);
        std::ofstream out(argv[2]);
        // The cell size and colour go in front of the masks, so read-clock cuts its cells by the
        // same measures.
        out << cw << ' ' << ch << ' ' << int(rgb[0]) << ' ' << int(rgb[1]) << ' ' << int(rgb[2]) << '\n';
        std::vector<std::vector<bool>> seen;
        for (int digit = 0; digit < 10; ++digit) {
            const auto m = CellMask(Load(argv[10 + digit]), x, y, cw, ch, rgb);
            // A blank mask would match any empty cell later, and points to a wrong position or
            // colour.
            if (std::count(m.begin(), m.end(), true) == 0)
                Die("digit " + std::to_string(digit) + " shows nothing");
            // Two equal masks would make read-clock take the lower digit for both.
            if (std::find(seen.begin(), seen.end(), m) != seen.end())
                Die("digit " + std::to_string(digit) + " looks like another");
            seen.push_back(m);
            // One character per pixel without spaces, so read-clock gets a whole mask back with a
            // single >>.
            for (bool b : m) out << (b ? '#' : '.');
            out << '\n';
        }
        return out ? 0 : 1;
    }
    if (cmd == "read-clock") {
        need(4);
        std::ifstream in(argv[3]);
        Glyphs g;
        int r, gg, b;
        if (!(in >> g.cellW >> g.cellH >> r >> gg >> b)) Die("bad glyph file");
        const std::uint8_t rgb[3] = {static_cast<std::uint8_t>(r), static_cast<std::uint8_t>(gg),
                                     static_cast<std::uint8_t>(b)};
        // Masks are read in the order glyphs wrote them, so their position is the digit. A file
        // that ends early leaves fewer than ten and is refused below.
        for (std::string line; g.masks.size() < 10 && in >> line;) {
            std::vector<bool> m;
            for (char c : line) m.push_back(c == '#');
            g.masks.push_back(m);
        }
        if (g.masks.size() != 10) Die("bad glyph file");
        const Picture p = Load(argv[2]);
        const int x = ToInt(argv[4]), y = ToInt(argv[5]);
        // m : s s : f f  -> cells 0, 2, 3, 5, 6
        int digits[5];
        const int cells[5] = {0, 2, 3, 5, 6};
        for (int i = 0; i < 5; ++i) {
            // The pitch is fixed, so a cell's place is its index times the width: with cells 8
            // wide starting at X 100, cell 3 begins at 124.
            const auto m = CellMask(p, x + cells[i] * g.cellW, y, g.cellW, g.cellH, rgb);
            // The match has to be exact; a shift by one pixel or another text colour ends the run
            // rather than giving a guessed digit.
            const auto it = std::find(g.masks.begin(), g.masks.end(), m);
            if (it == g.masks.end()) Die("clock cell " + std::to_string(cells[i]) + " is no digit");
            digits[i] = static_cast<int>(it - g.masks.begin());
        }
        // Counts 60 frames to the second and 3600 to the minute: 1:23:45 gives 3600 + 1380 + 45 =
        // 5025.
        std::printf("%d\n",
                    digits[0] * 3600 + (digits[1] * 10 + digits[2]) * 60 + digits[3] * 10 + digits[4]);
        return 0;
    }
    if (cmd == "sound") {
        need(3);
        std::ifstream in(argv[2], std::ios::binary);
        if (!in) Die(std::string("cannot read ") + argv[2]);
        // Clearing the lowest bit moves an odd start back to the sample's first byte: 101 becomes
        // 100.
        const long from = ToInt(argv[3]) & ~1L, to = ToInt(argv[4]);
        in.seekg(from);
        // A range that ends before it starts becomes an empty buffer and is reported as no sound
        // below.
        std::vector<char> buf(static_cast<std::size_t>(std::max(0L, to - from)));
        in.read(buf.data(), static_cast<std::streamsize>(buf.size()));
        // The file may end before TO, so only the bytes really read count, and an odd one at the
        // end is dropped: 7 becomes 6.
        const std::size_t got = static_cast<std::size_t>(in.gcount()) & ~std::size_t{1};
        if (got == 0) Die("no sound in that range");
        int peak = 0;
        for (std::size_t i = 0; i < got; i += 2) {
            // Samples are little-endian: the bytes 0x00 0x80 form 0x8000, which is -32768. The
            // casts to unsigned keep a negative low byte from spreading its sign into the high
            // one.
            const auto s = static_cast<std::int16_t>(static_cast<std::uint8_t>(buf[i]) |
                                                     (static_cast<std::uint8_t>(buf[i + 1]) << 8));
            // Widening to int before abs lets -32768 count as 32768, which a 16-bit value cannot
            // hold.
            peak = std::max(peak, std::abs(static_cast<int>(s)));
        }
        std::printf("%d\n", peak);
        return 0;
    }
    // Reached only when the command name matched nothing above.
    return Usage();
}
