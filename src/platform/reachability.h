#pragma once
// The device's internet reachability as a desktop can know it: the outcome of
// the last HTTP request any client of the process made. An answer of any
// status means reachable; no connection or a timeout means not. Until a
// request says otherwise the device counts as reachable (a phone usually is,
// and a desktop without any endpoint configured never asks). Thread-safe.
namespace platform {

bool InternetReachable();
// Called by the HTTP client when a request ends (not when it is abandoned).
void ReportReachability(bool reachable);

}  // namespace platform
