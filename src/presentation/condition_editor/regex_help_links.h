#pragma once

#include <QString>

namespace quillmarsh {

// The two pages the regular expression help of a file name condition opens: a guide to
// regular expressions and an AI chat site. Their addresses are settings ("regex_tutorial_url",
// "regex_ai_chat_url"), with the usual pages as defaults; only web addresses are opened.
namespace regex_help_links {

QString address(const QString &which);
// Opens the address of "tutorial" or "aiChat" in the browser when it can be opened.
bool open(const QString &which);

} // namespace regex_help_links

} // namespace quillmarsh
