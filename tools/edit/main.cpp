// brakmoor-edit: a window on one stage's files, drawn with the game's own tiles where the game
// draws them, edited by keyboard and mouse, with the stage checker's verdict kept up to date.
//   brakmoor-edit [DIR] [--stage N]
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "editor.h"
#include "game.h"
#include "kit_control.h"
#include "kit_system.h"
#include "verdict.h"

extern char** environ;

namespace fs = std::filesystem;

namespace {

constexpr int ExplorerSeeds = 20;
const char* const Usage =
    "usage: brakmoor-edit [DIR] [--stage N]\n"
    "Edits the stages of the game folder DIR (the folder that holds data/; default: the working\n"
    "directory), starting at stage N (default 1), with the checker's verdict shown as you draw.\n"
    "Keys: arrows move the cursor; 0-7 terrain; K key; D door; W, a number and Enter a warp;\n"
    "Delete clears the item; [ and ] the flood level drawn; Ctrl+Z undo; Ctrl+Y or Ctrl+Shift+Z\n"
    "redo; Ctrl+S save; PageUp/PageDown the previous/next stage; F5 plays the stage in the game.\n"
    "Mouse: the left button paints the palette's choice, the right one picks a cell's.\n";

// --- Where the programs and the pictures are ---

fs::path ProgramFolder() {
    // The link names the running executable itself, so the game and the checker are found beside
    // it whatever the working directory or the way it was started.
    std::error_code ec;
    return fs::read_symlink("/proc/self/exe", ec).parent_path();
}

bool HasPictures(const fs::path& folder) {
    std::error_code ec;
    return fs::is_directory(folder / "graphic", ec);
}

// The game's pictures and music: in DIR when it has them, else where the game finds its own.
fs::path GameFiles(const fs::path& dir) {
    if (HasPictures(dir)) return dir;
    const fs::path exe = ProgramFolder();
    // For a program in /usr/bin this is /usr/share/brakmoor.
    const fs::path share = exe.parent_path() / "share" / "brakmoor";
    if (HasPictures(share)) return share;
    // Only a program still in its build tree may look into the checkout.
    if (const std::string checkout = KitBuildCheckout(); !checkout.empty() && HasPictures(checkout))
        return checkout;
    // With no pictures found anywhere, DIR is still the answer; the caller gets a path in every
    // case and no error.
    return dir;
}

// --- The test play: the game on a copy of the stage, in a folder of our own ---

struct Play {
    // 0 means that no game is running; the main loop decides by this whether the editor takes
    // input.
    pid_t pid = 0;
};

// Writes the board as it stands in the editor, unsaved edits included, then starts the game in the
// session folder. It does not wait for the game: the main loop polls play->pid. On false, *error
// holds the message and no game is running.
bool StartPlay(const Editor& e, const fs::path& session, Play* play, std::string* error) {
    if (!WriteStageFiles(e.doc.board, e.doc.stage, session.string(), error)) return false;
    // The folder's other stages too, so that clearing this one goes on to the next as saved.
    for (int s = 1; s <= StageCount; ++s) {
        for (const std::string& name : {MapFileName(s), ScriptFileName(s)}) {
            std::error_code ec;
            if (s == e.doc.stage || name.empty()) continue;
            const fs::path from = fs::path(e.doc.dir) / name, to = session / name;
            // The copy from an earlier test play goes first. copy_file does not overwrite by
            // default, and a file since deleted from the game folder must not live on here.
            fs::remove(to, ec);
            if (fs::is_regular_file(from, ec)) fs::copy_file(from, to, ec);
        }
    }
    const std::string game = (ProgramFolder() / "brakmoor").string();
    const std::string stage = std::to_string(e.doc.stage);
    // A designer's tries would push the player's own runs out of the runs folder.
    std::vector<std::string> argv = {game, "--stage", stage, "--no-record"};
    // posix_spawn wants writable char pointers and a null at the end. These point into the strings
    // of argv, so argv must stay unchanged until the call is done.
    std::vector<char*> args;
    for (std::string& a : argv) args.push_back(a.data());
    args.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // Changes the directory for the child alone; the game then finds the stage copies and the
    // linked pictures under its working directory.
    posix_spawn_file_actions_addchdir_np(&actions, session.c_str());
    // The result is an error number, 0 for success; unlike many system calls it does not return
    // -1.
    const int failed = posix_spawn(&play->pid, game.c_str(), &actions, nullptr, args.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (failed) {
        *error = "cannot start " + game;
        // The pid is not dependable after a failed spawn, and a leftover above 0 would make the
        // main loop believe a game is running.
        play->pid = 0;
        return false;
    }
    return true;
}

// --- Drawing, with the kit's calls and the game's pictures ---

int CellLeft(int i) {
    return BoardLeft + CellSize * i;
}

int Centre(int i) {
    return CellLeft(i) + CellSize / 2;
}

// The right and bottom edges lie at x + w - 1 and y + h - 1, so the frame stays inside its w by h
// area and does not touch the neighbouring cell.
void Frame(int x, int y, int w, int h, KitColor c) {
    DrawLineSegment(x, y, x + w, y, c);
    DrawLineSegment(x + w - 1, y, x + w - 1, y + h, c);
    DrawLineSegment(x, y + h - 1, x + w, y + h - 1, c);
    DrawLineSegment(x, y, x, y + h, c);
}

void Cross(int x, int y, KitColor c) {
    // Each stroke is drawn twice, one pixel apart, to make it two pixels wide.
    for (int o = 0; o < 2; ++o) {
        DrawLineSegment(CellLeft(x) + 4 + o, CellLeft(y) + 4, CellLeft(x) + 28 + o, CellLeft(y) + 28, c);
        DrawLineSegment(CellLeft(x) + 27 + o, CellLeft(y) + 4, CellLeft(x) + 3 + o, CellLeft(y) + 28, c);
    }
}

void DrawItem(int left, int top, int code) {
    DrawImage(left, top, LookupTileImage(code), true);
    if (code >= ItemWarpFirst && code <= ItemWarpLast) {
        // A warp looks like a tile of the board: its number tells it apart here.
        DrawFilledBox(left + 6, top + 7, left + 26, top + 25, MakeColor(0, 0, 0));
        DrawFormattedText(left + (code < 10 ? 12 : 8), top + 8, MakeColor(60, 220, 250), "%d", code);
    }
}

// Lines of at most `width` characters, broken at spaces.
std::vector<std::string> Wrap(const std::string& text, std::size_t width) {
    std::vector<std::string> lines;
    std::string line;
    std::size_t at = 0;
    while (at < text.size()) {
        std::size_t end = text.find(' ', at);
        if (end == std::string::npos) end = text.size();
        std::string word = text.substr(at, end - at);
        at = end + 1;
        while (word.size() > width) {
            if (!line.empty()) lines.push_back(line);
            line.clear();
            lines.push_back(word.substr(0, width));
            word = word.substr(width);
        }
        // The 1 is the joining space: at width 24, a line of 20 still takes a word of 3 (20 + 1 +
        // 3 = 24), but one of 4 starts a new line.
        if (!line.empty() && line.size() + 1 + word.size() > width) {
            lines.push_back(line);
            line.clear();
        }
        line += (line.empty() ? "" : " ") + word;
    }
    if (!line.empty()) lines.push_back(line);
    return lines;
}

constexpr int PanelText = 600, PanelChars = 24, LineHeight = 18;

// Returns the y below the last line drawn, so calls can be chained down the panel; an empty text
// takes no room. The text goes through "%s" because a percent sign in a message would otherwise be
// read as a format.
int Text(int y, KitColor c, const std::string& text) {
    for (const std::string& line : Wrap(text, PanelChars)) {
        DrawFormattedText(PanelText, y, c, "%s", line.c_str());
        y += LineHeight;
    }
    return y;
}

// Paints from back to front: tiles, items, grid, start, warps, verdict, cursor. Later layers cover
// earlier ones, so the order decides what stays visible.
void DrawBoard(const Editor& e, const VerdictWorker::Result& verdict, bool current) {
    const Board& b = e.doc.board;
    // This writes to the game's shared state. The tile lookups below receive only a code, so the
    // level has to be set before them.
    game.floodLevel = e.flood;
    DrawImage(0, 0, game.backgroundImage, true);
    for (int x = 0; x < BoardCells; ++x) {
        for (int y = 0; y < BoardCells; ++y)
            DrawImage(CellLeft(x), CellLeft(y), LookupTileImage(b.map[x][y]), true);
    }
    for (int x = 0; x < BoardCells; ++x) {
        for (int y = 0; y < BoardCells; ++y) {
            if (b.items[x][y] != ItemNone) DrawItem(CellLeft(x), CellLeft(y), b.items[x][y]);
        }
    }
    const KitColor black = MakeColor(0, 0, 0);
    // Lines at 12, 44 and so on up to 588 are 19 in each direction, which bound 18 cells.
    for (int p = 12; p <= 588; p += 32) DrawLineSegment(p, 12, p, 588, black);
    for (int p = 12; p <= 588; p += 32) DrawLineSegment(12, p, 588, p, black);

    // The start cell and facing, as the player appears there.
    int sx, sy, dx, dy;
    StartOf(e.doc.stage, &sx, &sy, &dx, &dy);
    // Sprites are ordered up, right, down, left. dy < 0 is tested first, then dx > 0, then dy > 0,
    // and left is what remains.
    const int sprite = dy < 0 ? 0 : dx > 0 ? 1 : dy > 0 ? 2 : 3;
    DrawImage(CellLeft(sx), CellLeft(sy), game.playerImages[sprite], true);
    Frame(CellLeft(sx), CellLeft(sy), CellSize, CellSize, MakeColor(255, 255, 255));

    // Every warp with a line to where it lands.
    const KitColor warpColour = MakeColor(60, 220, 250);
    for (int x = 0; x < BoardCells; ++x) {
        for (int y = 0; y < BoardCells; ++y) {
            int tx = 0, ty = 0;
            if (WarpDestination(b.items[x][y], &tx, &ty)) {
                DrawLineSegment(Centre(x), Centre(y), Centre(tx), Centre(ty), warpColour);
                // The small square marks the landing end, since the line alone does not show which
                // way the warp leads.
                DrawFilledBox(Centre(tx) - 3, Centre(ty) - 3, Centre(tx) + 4, Centre(ty) + 4, warpColour);
            }
        }
    }

    // Marks are drawn only for the board on screen; those of an older verdict could sit on cells
    // that have changed since. The panel does keep showing older figures, marked as such.
    if (verdict.ok && current) {
        const StageVerdict& v = verdict.verdict;
        const KitColor trap = MakeColor(255, 150, 20), trapKey = MakeColor(250, 230, 60);
        for (const auto& [x, y] : v.trapWithoutKey) Cross(x, y, trap);
        // Both crosses cover the same pixels, so a cell that is a trap either way shows the colour
        // for holding the key.
        for (const auto& [x, y] : v.trapWithKey) Cross(x, y, trapKey);
        for (const auto& [x, y] : v.backWarps)
            Frame(CellLeft(x) + 2, CellLeft(y) + 2, 28, 28, MakeColor(240, 40, 40));
        const KitColor route = MakeColor(255, 64, 160);
        for (const RouteMove& m : v.route) {
            const int tx = m.fromX + m.dirX, ty = m.fromY + m.dirY;
            // The player stays in place on this move, so a dot replaces the line, which would
            // otherwise suggest a step into the next cell.
            if (m.toX == m.fromX && m.toY == m.fromY) {
                DrawFilledBox(Centre(m.fromX) - 3, Centre(m.fromY) - 3, Centre(m.fromX) + 4,
                              Centre(m.fromY) + 4, route);
                continue;
            }
            DrawLineSegment(Centre(m.fromX), Centre(m.fromY), Centre(tx), Centre(ty), route);
            DrawLineSegment(Centre(m.fromX) + 1, Centre(m.fromY) + 1, Centre(tx) + 1, Centre(ty) + 1, route);
            // The line goes to the neighbouring cell in the direction pressed. When the move ends
            // elsewhere, the landing cell gets a frame: from (4, 4) pressing right and ending at
            // (9, 2), the line reaches (5, 4) and the frame is at (9, 2).
            if (m.toX != tx || m.toY != ty) Frame(CellLeft(m.toX) + 6, CellLeft(m.toY) + 6, 20, 20, route);
        }
    }

    const KitColor cursor = MakeColor(255, 255, 0);
    Frame(CellLeft(e.cursorX), CellLeft(e.cursorY), CellSize, CellSize, cursor);
    Frame(CellLeft(e.cursorX) + 1, CellLeft(e.cursorY) + 1, CellSize - 2, CellSize - 2, cursor);

    const KitColor frameBlue = MakeColor(24, 113, 177);
    DrawFilledBox(0, 0, 11, 600, frameBlue);
    DrawFilledBox(0, 0, 589, 11, frameBlue);
}

void DrawPanel(const Editor& e, const VerdictWorker::Result& verdict, bool current, bool playing) {
    DrawFilledBox(594, 0, 800, 600, MakeColor(16, 24, 40));
    const KitColor white = MakeColor(255, 255, 255), dim = MakeColor(150, 160, 180);
    DrawFormattedText(PanelText, 12, white, "Stage %d%s", e.doc.stage, Unsaved(e.doc) ? " (unsaved)" : "");
    for (int i = 0; i < PaletteSlots; ++i) {
        int x, y;
        PaletteSlot(i, &x, &y);
        const Brush b = PaletteBrush(e, i);
        if (!b.item)
            DrawImage(x, y, LookupTileImage(b.code), true);
        else if (b.code != ItemNone)
            DrawItem(x, y, b.code);
        else
            DrawFormattedText(x + 4, y + 8, dim, "del");
        // The warp slot lights up for every warp number, because Select copies a chosen warp into
        // warpCode and PaletteBrush reads it back.
        if (b == e.brush) Frame(x - 3, y - 3, CellSize + 6, CellSize + 6, MakeColor(255, 255, 0));
    }
    // The twelve slots fill three rows, so the text starts at 36 + 3 * 44 + 4 = 172.
    int y = PaletteTop + 3 * PaletteStep + 4;
    DrawFormattedText(PanelText, y, dim, "Flood level %d  [ ]", e.flood);
    y += LineHeight;
    DrawFormattedText(PanelText, y, dim, "Cell (%d, %d)", e.cursorX, e.cursorY);
    y += LineHeight + 6;

    // A failed result counts as an error only from generation 0 up; below that there has been no
    // answer yet and the panel says "Checking...".
    if (!verdict.ok && verdict.generation >= 0) {
        y = Text(y, MakeColor(255, 120, 120), verdict.error);
    } else if (verdict.ok) {
        const StageVerdict& v = verdict.verdict;
        const KitColor c = current ? white : dim;
        y = Text(y, v.sound ? MakeColor(120, 230, 120) : MakeColor(255, 120, 120),
                 std::string(current ? "" : "(checking) ") + (v.sound ? "Sound" : "Not sound"));
        // A negative move count stands for no route at all, so the frame figures are left out with
        // it.
        if (v.moves >= 0) {
            y = Text(y, c, "Route " + std::to_string(v.moves) + " moves");
            y = Text(y, c,
                     std::to_string(v.moves * RouteFramesPerMove) + " of " + std::to_string(v.timeAdded) +
                         " frames");
        } else {
            y = Text(y, c, "No exit can be reached");
        }
        y = Text(y, c,
                 "Traps " + std::to_string(v.trapWithoutKey.size()) + ", with key " +
                     std::to_string(v.trapWithKey.size()));
        y = Text(y, c, "Back warps " + std::to_string(v.backWarps.size()));
        y = Text(
            y, c,
            "Explorer: " + std::to_string(v.clearedInTime) + " of " + std::to_string(v.runs) + " in time");
        // Without a single cleared run there is no spread of moves to show.
        if (v.cleared > 0)
            y = Text(y, c,
                     "moves " + std::to_string(v.minMoves) + "/" + std::to_string(v.medianMoves) + "/" +
                         std::to_string(v.maxMoves));
    } else {
        y = Text(y, dim, "Checking...");
    }
    y += 6;
    const KitColor note = MakeColor(250, 220, 120);
    // Only one note fits, so the most pressing wins: a running game comes first because the editor
    // ignores input meanwhile, then the open question, the warp being typed, and last the ordinary
    // message.
    if (playing) {
        y = Text(y, note, "Playing stage " + std::to_string(e.doc.stage) + ": close the game to come back.");
    } else if (e.asking != Pending::None) {
        y = Text(y, note, "Unsaved changes. S: save, N: discard, Esc: keep editing.");
    } else if (e.typingWarp) {
        y = Text(y, note, "Warp " + e.warpDigits + "_  (1-30, Enter)");
    } else if (!e.message.empty()) {
        y = Text(y, note, e.message);
    }
}

void PrintVerdict(int stage, const VerdictWorker::Result& r) {
    if (!r.ok) {
        std::printf("verdict: stage %d: %s\n", stage, r.error.c_str());
    } else {
        const StageVerdict& v = r.verdict;
        std::string keys;
        // One letter for each move, so a route of two steps right and one down prints as RRD.
        for (const RouteMove& m : v.route)
            keys += m.dirY < 0 ? 'U' : m.dirY > 0 ? 'D' : m.dirX < 0 ? 'L' : 'R';
        std::printf(
            "verdict: stage %d: sound %s, route %d %s, traps %zu/%zu, back warps %zu, explorer %d of %d in "
            "time, moves %d/%d/%d\n",
            stage, v.sound ? "yes" : "no", v.moves, keys.c_str(), v.trapWithoutKey.size(),
            v.trapWithKey.size(), v.backWarps.size(), v.clearedInTime, v.runs, v.minMoves, v.medianMoves,
            v.maxMoves);
    }
    // Into a pipe, standard output is buffered in blocks; without the flush a reader would get the
    // line much later.
    std::fflush(stdout);
}

int Fail(const std::string& message) {
    std::fprintf(stderr, "brakmoor-edit: %s\n", message.c_str());
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
    std::string dirArg;
    int stage = 1;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        if (a == "--help" || a == "-h") {
            std::fputs(Usage, stdout);
            return 0;
        }
        if (a == "--stage") {
            const std::string n = i + 1 < argc ? argv[++i] : "";
            // The length limit keeps atoi well within range. A missing argument arrives here as an
            // empty string and is refused with the same message.
            if (n.empty() || n.size() > 2 || n.find_first_not_of("0123456789") != std::string::npos ||
                std::atoi(n.c_str()) < 1 || std::atoi(n.c_str()) > StageCount)
                return Fail("--stage needs a stage number from 1 to 12");
            stage = std::atoi(n.c_str());
        } else if (!a.empty() && a[0] == '-') {
            return Fail("unknown option " + a + " (see --help)");
        } else if (dirArg.empty()) {
            dirArg = a;
        } else {
            return Fail("one game folder at a time (see --help)");
        }
    }
    std::error_code ec;
    // Made absolute now, because the working directory moves to the session folder further down
    // and a relative DIR would then point elsewhere.
    const fs::path dir = fs::absolute(dirArg.empty() ? "." : dirArg, ec);
    if (ec || !fs::is_directory(dir, ec)) return Fail("no such folder: " + dirArg);
    const std::string checker = (ProgramFolder() / "brakmoor-stages").string();
    if (access(checker.c_str(), X_OK) != 0) return Fail("the stage checker is missing: " + checker);

    // The window's kit runs in a folder of the editor's own: the pictures and music linked in,
    // the stage copies for test plays written there, and its log kept out of DIR.
    std::string session = (fs::temp_directory_path(ec) / "brakmoor-edit.XXXXXX").string();
    // mkdtemp replaces the X's in place, so from here on session holds the name of the folder
    // really created.
    if (!mkdtemp(session.data())) return Fail("cannot make a temporary folder");
    const fs::path files = GameFiles(dir);
    for (const char* name : {"graphic", "music"})
        fs::create_directory_symlink(files / name, fs::path(session) / name, ec);
    fs::current_path(session, ec);

    Editor editor;
    OpenInEditor(&editor, dir.string(), stage);

    KitSelectBackend(KitBackend::Sdl);
    KitSkipInstanceLock();
    // Close requests wait until the loop collects them with KitTakeCloseRequest, which leaves time
    // to ask about unsaved work.
    KitHoldCloseRequests(true);
    ChangeWindowMode(true);
    if (InitKit() == -1) {
        // remove_all deletes the links to the pictures and music without following them, so the
        // game's own files stay.
        fs::remove_all(session, ec);
        return Fail("the window could not be opened");
    }
    LoadAssets();  // the game's own pictures, loaded as the game loads them

    VerdictWorker worker(checker, ExplorerSeeds);
    Board asked;
    // No stage has the number 0, so the first pass of the loop is bound to ask for a verdict.
    int askedStage = 0;
    // generation numbers the questions put to the worker; an answer with a lower number belongs to
    // an earlier board. printed is the last one reported on standard output.
    long generation = 0, printed = -1;
    std::string caption;
    int said = 0;
    Play play;
    while (ProcessFrameMessages() == 0) {
        const bool playing = play.pid > 0;
        if (playing) {
            int status = 0;
            // WNOHANG returns at once while the game runs, so the window keeps drawing. Once it
            // has ended, this call also collects the child, which would otherwise linger as a
            // zombie.
            if (waitpid(play.pid, &status, WNOHANG) == play.pid) play.pid = 0;
            KitTakeCloseRequest();  // the game's window is the one to close first
        } else {
            for (const KitKeyPress& key : KitKeyPresses()) HandleKey(&editor, key);
            HandlePointer(&editor, KitPointerState());
            if (KitTakeCloseRequest()) RequestClose(&editor);
            if (editor.playRequested) {
                // Cleared before the start, so a failed start is reported once and not retried on
                // every frame.
                editor.playRequested = false;
                std::string error;
                if (!StartPlay(editor, session, &play, &error)) Say(&editor, error);
            }
        }
        if (editor.quit) break;
        // The stage number is compared as well, since two stages may hold the same board while
        // their verdicts differ.
        if (!(asked == editor.doc.board) || askedStage != editor.doc.stage) {
            asked = editor.doc.board;
            askedStage = editor.doc.stage;
            worker.Ask(asked, askedStage, ++generation);
        }
        const VerdictWorker::Result verdict = worker.Latest();
        const bool current = verdict.generation == generation;
        // Printed once for each question, and only if the board has not changed again: a board
        // edited further before its answer arrives gets no line.
        if (current && printed != generation) {
            printed = generation;
            PrintVerdict(askedStage, verdict);
        }
        // What the panel says goes to standard output too, for whoever drives the editor.
        if (editor.said != said) {
            said = editor.said;
            std::printf("message: %s\n", editor.message.c_str());
            std::fflush(stdout);
        }
        const std::string now = Caption(editor);
        if (now != caption) {
            caption = now;
            SetWindowTitle(caption.c_str());
        }
        ClearDrawTarget();
        DrawBoard(editor, verdict, current);
        // Reads the pid afresh instead of using playing, because the game may have started or
        // ended during this very frame.
        DrawPanel(editor, verdict, current, play.pid > 0);
        PresentBackBuffer();
    }
    // The game works inside the session folder, so it is stopped and waited for before that folder
    // is deleted.
    if (play.pid > 0) {
        kill(play.pid, SIGTERM);
        waitpid(play.pid, nullptr, 0);
    }
    EndKit();
    // Steps out of the session folder before deleting it.
    fs::current_path("/", ec);
    fs::remove_all(session, ec);
    return 0;
}
