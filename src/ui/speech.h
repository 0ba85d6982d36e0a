// Speaking a text aloud through the desktop's speech service, returning when it has been spoken.
#pragma once

#include <QString>

namespace fw {

// Speaks text with the given speech engine (empty: the desktop's default) on the calling thread and returns
// when the text has been spoken. Raises EError when there is no engine, no voice, or the audio cannot be
// played; the caller then turns speech off. Blank text returns at once.
void SpeakText(const QString& text, const QString& engine = {});

}  // namespace fw
