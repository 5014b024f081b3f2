// What the test helpers and suites built for Windows use of POSIX: mkdtemp, setenv, unsetenv.
#pragma once
#ifdef _WIN32
#include <direct.h>
#include <io.h>
#include <stdlib.h>

inline char* mkdtemp(char* pattern) {
    return _mktemp(pattern) && _mkdir(pattern) == 0 ? pattern : nullptr;
}
inline int setenv(const char* name, const char* value, int) {
    return _putenv_s(name, value);
}
inline int unsetenv(const char* name) {
    return _putenv_s(name, "");
}
#endif
