// HtmlToText written the slow, obvious way, pass by pass, to check the fast sweeps against.
#pragma once

#include <string>
#include <string_view>

namespace fwtest {

// Each pass searches the whole text again after every replacement and rebuilds the string at every
// hit, exactly as the passes of fw::HtmlToText are described; tags leave marks that a pass of their own
// turns into breaks. Quadratic; only for tests, the fuzz target and the benchmark.
std::string LiteralHtmlToText(std::string_view html, bool keepLineBreaks);

}  // namespace fwtest
