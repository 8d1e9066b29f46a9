#pragma once

#include <QString>

class BackendStore;

namespace seed {
/// The broker topic of a channel name: lower case, white space runs as "-", only a–z, 0–9, Thai
/// letters and "-" kept, after "topic/".
QString topicOf(const QString &channelName);
/// Fills an empty store with the demo data: facilities, people, channels of both types with and
/// without approval, followers, and 500 notices over the last 60 days.
void fill(BackendStore &store);
/// The account of the demo person the README suggests (follows most channels, creates one).
QString demoAccount();
/// A Markdown notice for the demo mode, different for each @p n.
QString demoNotice(int n);
} // namespace seed
