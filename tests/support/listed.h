// The files of a test's directory by name, over a listing taken now, for
// tests of what works on a board's files. A test whose directory cannot be
// listed has no such files: it stops.
#pragma once

#include <cstdlib>
#include <utility>

#include "common/directory.h"
#include "common/file_system.h"

namespace testing_support {

inline common::FileSystem Listed(common::Directory& directory) {
  common::Listing listing = directory.List();
  if (!listing.status.IsOk()) std::abort();
  return common::FileSystem(directory, std::move(listing.entries));
}

}  // namespace testing_support
