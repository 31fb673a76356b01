#pragma once

#include <zip.h>

#include <QString>

// libzip's functions, the library loaded when an archive is first opened or made: a command on
// a folder pack never loads it, nor the cryptography library it brings along, which took a good
// part of every command's start.
struct LibZip
{
    decltype(&::zip_open) open;
    decltype(&::zip_close) close;
    decltype(&::zip_discard) discard;
    decltype(&::zip_get_num_entries) get_num_entries;
    decltype(&::zip_stat_init) stat_init;
    decltype(&::zip_stat_index) stat_index;
    decltype(&::zip_fopen_index) fopen_index;
    decltype(&::zip_fread) fread;
    decltype(&::zip_fclose) fclose;
    decltype(&::zip_get_error) get_error;
    decltype(&::zip_file_get_error) file_get_error;
    decltype(&::zip_error_code_zip) error_code_zip;
    decltype(&::zip_error_init_with_code) error_init_with_code;
    decltype(&::zip_error_strerror) error_strerror;
    decltype(&::zip_error_fini) error_fini;
    decltype(&::zip_strerror) strerror;
    decltype(&::zip_source_file) source_file;
    decltype(&::zip_source_buffer) source_buffer;
    decltype(&::zip_source_free) source_free;
    decltype(&::zip_file_add) file_add;
    decltype(&::zip_dir_add) dir_add;
    decltype(&::zip_set_file_compression) set_file_compression;
    decltype(&::zip_file_set_mtime) file_set_mtime;
};

// Loaded once for the process; null, with the reason, when the library cannot be loaded.
const LibZip *LoadLibZip(QString *reason = nullptr);
