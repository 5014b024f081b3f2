// File reading for stage data: a small buffered reader per open file, so memory stays
// bounded whatever the file holds (a 10 MB line, NUL bytes) and one byte can be put back.
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdarg>
#include <memory>

#include "kit_internal.h"

namespace kit {

namespace {

constexpr int MaxOpenFiles = 64;
constexpr int BufferSize = 4096;
constexpr int EndOfFile = -1;

struct OpenFile {
    int fd = -1;
    int pos = 0;
    int len = 0;
    unsigned char buffer[BufferSize];

    int Get() {
        if (pos == len) {
            if (fd < 0) return EndOfFile;
            ssize_t n;
            do {
                n = read(fd, buffer, BufferSize);
            } while (n < 0 && errno == EINTR);
            if (n <= 0) {
                // A read error reads as the end of the file from then on.
                close(fd);
                fd = -1;
                pos = len = 0;
                return EndOfFile;
            }
            pos = 0;
            len = static_cast<int>(n);
        }
        return buffer[pos++];
    }
    // Only ever called right after a successful Get, so the byte is still in the buffer.
    void PutBack() { --pos; }
};

std::unique_ptr<OpenFile> files[MaxOpenFiles];

OpenFile* Lookup(int handle) {
    if (handle < 1 || handle > MaxOpenFiles) return nullptr;
    return files[handle - 1].get();
}

}  // namespace

void CloseAllFiles() {
    for (auto& f : files) {
        if (f && f->fd >= 0) close(f->fd);
        f.reset();
    }
}

}  // namespace kit

using kit::OpenFile;

int FileRead_open(const char* path) {
    if (!path) return 0;
    int slot = -1;
    for (int i = 0; i < kit::MaxOpenFiles; ++i) {
        if (!kit::files[i]) {
            slot = i;
            break;
        }
    }
    if (slot < 0) return -1;
    int fd = kit::OpenRegularFile(path);
    if (fd < 0) return 0;
    auto f = std::make_unique<OpenFile>();
    f->fd = fd;
    kit::files[slot] = std::move(f);
    return slot + 1;
}

int FileRead_closeFile(int handle) {
    OpenFile* f = kit::Lookup(handle);
    if (!f) return -1;
    if (f->fd >= 0) close(f->fd);
    kit::files[handle - 1].reset();
    return 0;
}

int FileRead_scanFormatted(int handle, const char* format, ...) {
    OpenFile* f = kit::Lookup(handle);
    if (!f || !format) return -1;
    va_list args;
    va_start(args, format);
    int stored = 0;
    bool hitEnd = false;
    for (const char* p = format; *p; ++p) {
        if (p[0] == '%' && p[1] == 'd') {
            ++p;
            int c;
            do {
                c = f->Get();
            } while (c == ' ' || c == '\r' || c == '\n');
            bool negative = false;
            if (c == '-') {
                negative = true;
                c = f->Get();
            }
            if (c < '0' || c > '9') {
                if (c == kit::EndOfFile)
                    hitEnd = true;
                else
                    f->PutBack();
                break;
            }
            // Accumulate towards the sign so INT_MIN fits; saturate beyond the int range.
            long long value = 0;
            while (c >= '0' && c <= '9') {
                if (value < 1LL << 40) value = value * 10 + (c - '0');
                c = f->Get();
            }
            if (c != kit::EndOfFile) f->PutBack();
            if (negative) value = -value;
            if (value > INT_MAX) value = INT_MAX;
            if (value < INT_MIN) value = INT_MIN;
            *va_arg(args, int*) = static_cast<int>(value);
            ++stored;
        } else if (p[0] == '%' && p[1] == '%') {
            ++p;
            if (f->Get() == kit::EndOfFile) {
                hitEnd = true;
                break;
            }
        } else if (p[0] == '%') {
            break;  // the stage files need "%d" only
        } else {
            // A literal consumes one character, matching or not.
            if (f->Get() == kit::EndOfFile) {
                hitEnd = true;
                break;
            }
        }
    }
    va_end(args);
    if (hitEnd && stored == 0) return -1;
    return stored;
}

int FileRead_readLine(char* buffer, int size, int handle) {
    OpenFile* f = kit::Lookup(handle);
    if (!f || !buffer || size < 1) return -1;
    int c = f->Get();
    if (c == kit::EndOfFile) return -1;
    f->PutBack();
    int n = 0;
    while (n < size - 1) {
        c = f->Get();
        if (c == kit::EndOfFile) break;
        buffer[n++] = static_cast<char>(c);
        if (c == '\n' && n >= 2 && buffer[n - 2] == '\r') {
            n -= 2;
            break;
        }
    }
    buffer[n] = '\0';
    return n;
}
