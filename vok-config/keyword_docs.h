// What each keyword of the startup file sets, as vok.set(5) says it, for the
// language server's hover: with the keyword table's range, default and place
// in the record, one text a keyword.
#pragma once

#include <string>

#include "setup/keywords.h"

namespace vok_config {

// The first sentence of the keyword's entry in vok.set(5).
const char* WhatItSets(const setup::KeywordRow& row);

// The hover text of a keyword, in Markdown: what it sets, its value and
// range, its default, the nine characters that count, and where the record
// stores it.
std::string KeywordHover(const setup::KeywordRow& row);

// What an editor needs to complete and document startup files, as one JSON
// document: the bytes that separate words, how many characters of a keyword
// count, and each keyword's name, key, kind, first sentence and hover text.
std::string KeywordsJson();

}  // namespace vok_config
