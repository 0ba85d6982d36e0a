// HtmlToText on a long description: the sweeps, and the literal passes they replace, in the same run.
#include <benchmark/benchmark.h>

#include <string>

#include "core/html_to_text.h"
#include "helpers/literal_html_to_text.h"

namespace {

// 100,000 characters holding 10,000 tags and references between short runs of text.
const std::string& LongDescription() {
  static const std::string html = [] {
    const char* const markup[] = {"<p>",      "</p>",  "<a href=\"/n/1\">", "</a>",    "<br>",   "<b>",
                                  "</b>",     "&amp;", "&#8217;",           "&#233;",  "&nbsp;", "&quot;",
                                  "&#x2014;", "&lt;",  "<img src=a.png>",   "&hellip;"};
    const std::string words = "council news of the day, plans and figures for the coming year ";
    std::string text;
    size_t w = 0;
    for (size_t i = 0; i < 10000; ++i) {
      const std::string item = markup[i % std::size(markup)];
      // About ten characters an item: text up to just short of the next multiple of ten, at least one.
      do {
        text += words[w++ % words.size()];
      } while (text.size() + item.size() < (i + 1) * 10 - 8);
      text += item;
    }
    while (text.size() < 100000) text += words[w++ % words.size()];
    return text;
  }();
  return html;
}

void BM_HtmlToText(benchmark::State& state) {
  const std::string& html = LongDescription();
  const bool keepLineBreaks = state.range(0) != 0;
  for (auto _ : state) benchmark::DoNotOptimize(fw::HtmlToText(html, keepLineBreaks));
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * html.size()));
  state.counters["chars"] = static_cast<double>(html.size());
}
BENCHMARK(BM_HtmlToText)->ArgName("keepLineBreaks")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

void BM_LiteralHtmlToText(benchmark::State& state) {
  const std::string& html = LongDescription();
  const bool keepLineBreaks = state.range(0) != 0;
  for (auto _ : state) benchmark::DoNotOptimize(fwtest::LiteralHtmlToText(html, keepLineBreaks));
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * html.size()));
}
BENCHMARK(BM_LiteralHtmlToText)->ArgName("keepLineBreaks")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

}  // namespace
