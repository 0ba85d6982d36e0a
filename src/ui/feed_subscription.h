// What "Add Feed" does before a feed is added: the address is fetched once in the background while the
// window waits with a busy cursor, and when it is a web page the reader picks among the feeds it announces.
#pragma once

#include <QString>
#include <functional>
#include <string>
#include <vector>

#include "acquisition/feed_check.h"

class QWidget;

namespace fw {

class TDialogs;
class TFrontend;

// Runs work on a thread of its own and waits for it with a busy cursor; the window keeps painting and
// handling everything but the reader's input meanwhile. An exception of the work is raised again here, on
// the waiting thread.
void RunInBackground(TFrontend& ui, const std::function<void()>& work);

// RunInBackground for a check; an exception it raises comes back as an error of the check.
TFeedCheck RunCheckInBackground(TFrontend& ui, const std::function<TFeedCheck()>& check);

// Offers the feeds a page announces as a list to tick (the first ticked) in the window "Feeds on this
// page"; the ticked ones, or none when the reader cancels.
std::vector<TFeedCandidate> ChooseAnnouncedFeeds(QWidget* parent, TDialogs& dialogs,
                                                 const std::string& pageUrl,
                                                 const std::vector<TFeedCandidate>& candidates);

// The path of a local file handed over as a path or a file: address; empty when the text names none that
// exists.
QString HandedOverFilePath(const QString& text);

}  // namespace fw
