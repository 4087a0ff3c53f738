// The module's C interface, which the page calls: each call one whole
// operation of a program over the board that the page hands in (the names
// of its files, bytes through the page's files), its output on the page's
// standard streams, and the board's files told back as the run left them.
// Each call is handed the board it runs over (web/board_call.h), which
// keeps what the module holds of that board from one call to the next.
// Returns are exit codes, as the programs' own.
#include <cstddef>
#include <cstdlib>

#include "idxconv/index_conversion.h"
#include "setup/setup_run.h"
#include "vok-config/config_run.h"
#include "vok-config/keyword_docs.h"
#include "web/board_call.h"
#include "web/board_names.h"
#include "web/board_tables.h"
#include "web/findings_change.h"
#include "web/record_comparison.h"
#include "web/sized_data_files.h"

#define VOK_EXPORT(name) extern "C" __attribute__((export_name(#name)))

namespace {

std::size_t Size(int size) { return size > 0 ? static_cast<std::size_t>(size) : 0; }

// A command of vok-config over the page's board, its outcome said as the
// program says it.
int ConfigCommand(const char* command, web::Board* board, const char* names, int size) {
  const vok_config::Command* named = vok_config::CommandNamed(command);
  return web::CallOnBoard(*board, names, Size(size), [named](const common::RunContext& context) {
    return vok_config::Said(context.status, named->run(context));
  });
}

}  // namespace

// A board of the page, which it hands to every call over that board, and
// its end.
VOK_EXPORT(vok_board) web::Board* VokBoard() { return new web::Board; }
VOK_EXPORT(vok_board_free) void VokBoardFree(web::Board* board) { delete board; }

// Memory for what the page hands in: the names of a board's files.
VOK_EXPORT(vok_alloc) void* VokAlloc(int size) { return std::malloc(Size(size)); }
VOK_EXPORT(vok_free) void VokFree(void* data) { std::free(data); }

// `vok-config check --format=json`: the findings as records, one JSON
// document on standard output.
VOK_EXPORT(vok_check_records) int VokCheckRecords(web::Board* board, const char* names, int size) {
  return web::CallOnBoard(*board, names, Size(size), [](const common::RunContext& context) {
    return vok_config::Said(
        context.status, vok_config::CheckBoardJson(context, ".", vok_config::JsonLayout::kCompact));
  });
}

// Check's findings as a change to those this call answered last for the
// board (findings_change.h); `whole` not 0: all of them.
VOK_EXPORT(vok_check_change)
int VokCheckChange(web::Board* board, const char* names, int size, int whole) {
  return web::CallOnBoard(
      *board, names, Size(size), [board, whole](const common::RunContext& context) {
        return vok_config::Said(context.status, board->findings.Answer(context, whole != 0));
      });
}

// `vok-config dump`: the startup file on standard output, what it cannot
// give on standard error.
VOK_EXPORT(vok_dump) int VokDump(web::Board* board, const char* names, int size) {
  return ConfigCommand("dump", board, names, size);
}

// `vok-config list`: the listing on standard output, the count of records
// in each layout on standard error.
VOK_EXPORT(vok_list) int VokList(web::Board* board, const char* names, int size) {
  return ConfigCommand("list", board, names, size);
}

// `setup`, which makes no data file here: its messages on standard output,
// ZIBBA.SYS as it writes it among the board's files.
VOK_EXPORT(vok_compile) int VokCompile(web::Board* board, const char* names, int size) {
  return web::CallOnBoard(*board, names, Size(size), [](const common::RunContext& context) {
    web::SizedDataFiles sized(context.directory);
    return setup::Run({sized, context.out, context.status, context.interrupts});
  });
}

// `idxconv`: the listing on standard output, the index converted in place.
VOK_EXPORT(vok_convert) int VokConvert(web::Board* board, const char* names, int size) {
  return web::CallOnBoard(*board, names, Size(size),
                          [](const common::RunContext& context) { return idxconv::Run(context); });
}

// The board's table of names, with the entries of the board handed in that
// each matches (board_names.h).
VOK_EXPORT(vok_names) int VokNames(web::Board* board, const char* names, int size) {
  return web::CallOnBoard(*board, names, Size(size), web::PrintBoardNames);
}

// The keywords of the startup file, for the editor's completion and hover
// (vok-config/keyword_docs.h): one JSON document on standard output.
VOK_EXPORT(vok_keywords) int VokKeywords(web::Board* board, const char* names, int size) {
  return web::CallOnBoard(*board, names, Size(size), [](const common::RunContext& context) {
    context.out.Write(vok_config::KeywordsJson());
    return common::Outcome::Ok();
  });
}

// The tables of the record that setup would write (board_tables.h).
VOK_EXPORT(vok_tables) int VokTables(web::Board* board, const char* names, int size) {
  return web::CallOnBoard(*board, names, Size(size), web::PrintBoardTables);
}

// The record on the board beside the one that setup would write
// (record_comparison.h).
VOK_EXPORT(vok_record) int VokRecord(web::Board* board, const char* names, int size) {
  return web::CallOnBoard(*board, names, Size(size), web::PrintRecordComparison);
}
