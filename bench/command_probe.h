#pragma once

// The time each command that changes or loads one entry keeps the window busy, measured in
// a window of its own on a copy of a generated table.

#include <QString>

#include <array>

namespace tovalune::bench {

// The commands, in the order the probe prints their times.
inline constexpr std::array<const char*, 9> kSingleCommands = {
    "编辑 (load a row)", "确认 a change",    "复制 (load a copy)",
    "确认 the copy",     "确认 a new entry", "删除",
    "撤销 删除",         "撤销 确认",        "重做 确认",
};

// The child process's side: prints, on one line, for every command of kSingleCommands the
// median and the longest busy time in milliseconds, then the median time until the file
// holds a confirm. Returns the process's exit code.
int probeSingleCommands(const QString& file);

} // namespace tovalune::bench
