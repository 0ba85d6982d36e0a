#!/usr/bin/env bash
# The build's translation template holds the texts of every window, each under its window's context.
# Usage: translation_template.sh TEMPLATE
set -euo pipefail
template=$1
[[ -s "$template" ]] || { echo "no translation template at $template"; exit 1; }
status=0
for text in 'Continuous scan' 'Save changes?' 'Delete feed?' 'Keyword Sets' 'Rate this page&apos;s relevance' \
            'Resetting unread articles, please wait...' 'No new unread articles   ' 'News ticker'; do
  if ! grep -qF "<source>$text</source>" "$template"; then
    echo "the translation template lacks: $text"
    status=1
  fi
done
# Contexts are the windows' classes, not one pile of texts.
for context in 'fw::TfrmMain' 'fw::TfrmFeeds' 'fw::TfrmKeywordSets' 'fw::CloseSequence'; do
  grep -qF "<name>$context</name>" "$template" || { echo "the translation template lacks the context $context"; status=1; }
done
# Qt looks texts up under the class's full name: a context without the namespace is never found.
stray=$(grep -o '<name>[^<]*</name>' "$template" | grep -v '<name>fw::' || true)
[[ -z "$stray" ]] || { echo "contexts the program never looks up: $stray"; status=1; }
exit $status
