// Item 16: the record written out as credit.cnf.
#pragma once

#include "console/files/line_file.h"
#include "editor/config_record.h"

namespace editor {

// Writes credit.cnf: the sixteen settings, the options taken in (ten at most), "***".
void saveConfig(const ConfigRecord& record, console::LineFiles& files);

}  // namespace editor
