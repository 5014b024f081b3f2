// Shared by the fuzz targets: a private working folder, whole-file writes and a byte reader.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

// Makes a fresh folder under the system's temporary folder, enters it and removes it at exit.
// Every target works there: the game and the kit name their files relative to it.
std::string EnterWorkFolder(const char* name);

// Links <work>/<name> to the repository's folder of that name (graphic, music).
void LinkRepositoryFolder(const char* name);
// Links <work>/<path> to the repository's file of that path.
void LinkRepositoryFile(const char* path);

void WriteFileBytes(const std::string& path, std::string_view bytes);
void RemoveFile(const std::string& path);

// Takes bytes from the front of the input; past the end every byte reads as 0.
class ByteReader {
public:
    ByteReader(const std::uint8_t* data, std::size_t size)
        : text_(reinterpret_cast<const char*>(data), size) {}
    std::uint8_t Byte() {
        if (text_.empty()) return 0;
        std::uint8_t b = static_cast<std::uint8_t>(text_[0]);
        text_.remove_prefix(1);
        return b;
    }
    std::string_view Rest() const { return text_; }

private:
    std::string_view text_;
};

// Splits `text` at the first `marker`: what comes before it and what comes after it (empty
// when there is no marker).
void SplitAt(std::string_view text, std::string_view marker, std::string_view* first,
             std::string_view* second);

// Makes a folder inside the working folder (no error if it is there).
void MakeFolder(const char* name);
