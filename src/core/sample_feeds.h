// The built-in catalogue of public news feeds the sample picker offers, by topic.
#pragma once

#include <vector>

namespace fw {

struct TSampleFeedTab {
  const char* caption;
  std::vector<const char*> urls;
};

// The topic tabs in their order, each with its feed addresses in order.
const std::vector<TSampleFeedTab>& SampleFeedCatalogue();

}  // namespace fw
