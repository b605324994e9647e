#pragma once

namespace tovalune {

// The answers to "文件已被其他程序修改：{path}", asked before a write over another
// program's change.
enum class FileChangedAnswer { Reload, Overwrite, Cancel };

} // namespace tovalune
