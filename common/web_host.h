// The browser's own calls, which the page gives the module: the files of the
// board that the operator opened, held by the page and read and written in
// slices at an offset (the module's memory holds no more than the slice in
// hand), and the two standard streams. The browser platform's files
// (web_*.cc) are the only callers.
#pragma once

#include <cstdint>

#define VOK_HOST_CALL(name) __attribute__((import_module("vok_host"), import_name(#name)))

extern "C" {

// Moves up to `size` bytes between the file and `data`, at `offset`; the
// bytes moved (fewer only at the end of a read), or -1 when the file cannot
// be read or written (one that the page holds only the size of).
VOK_HOST_CALL(read)
std::int32_t VokHostRead(std::int32_t file, std::int64_t offset, unsigned char* data,
                         std::int32_t size);
VOK_HOST_CALL(write)
std::int32_t VokHostWrite(std::int32_t file, std::int64_t offset, const unsigned char* data,
                          std::int32_t size);
// The file's size in bytes, or -1.
VOK_HOST_CALL(size) std::int64_t VokHostSize(std::int32_t file);
// A new empty file; its number.
VOK_HOST_CALL(create) std::int32_t VokHostCreate();
// Empties the file; 0 when done.
VOK_HOST_CALL(empty) std::int32_t VokHostEmpty(std::int32_t file);
// Bytes for standard output (stream 1) or standard error (stream 2).
VOK_HOST_CALL(output) void VokHostOutput(std::int32_t stream, const char* data, std::int32_t size);
// Tells the page that the board's file `name` is its file `file`.
VOK_HOST_CALL(entry) void VokHostEntry(const char* name, std::int32_t size, std::int32_t file);
}

#undef VOK_HOST_CALL
