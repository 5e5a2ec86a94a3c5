#pragma once
// The demo game folder: everything the editor's pages read, made up from scratch, so that
// the editor can be tried (and tested) without the game. The same bytes on every run.
// It needs the core alone, so that k2tool and the tests can both build on it.

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "base/status.h"

namespace demo {

struct DemoFile {
  std::string relativePath;  // "/"-separated, below the game folder
  std::vector<std::uint8_t> bytes;
};

// Data/Binarydata.slf (the three text members), Data/Faces.slf (four portraits per
// mercenary), Data/Bigitems.slf (every weapon's picture) and the loose Animation.sti.
base::Result<std::vector<DemoFile>> BuildDemoGame();

// Writes the demo's files under dir, creating the folders it needs. Each file is written
// aside and renamed into place: one that fails leaves whatever stood at its name.
base::Status WriteDemoGame(const std::filesystem::path& dir);

}  // namespace demo
