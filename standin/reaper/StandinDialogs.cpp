// The simulated host's modal question. While it is open, a test's action may change the
// project, as the user could with REAPER's window behind the question.

#include "standin/reaper/ReaperStandin.h"

namespace tonvik::standin {

namespace {

int showMessageBox(const char* text, const char* title, int type) {
    StandinCall call("ShowMessageBox");
    ReaperStandin& host = call.host();
    if (call.failed()) {
        return 0;
    }
    host.messageBoxQuestions.push_back(
        {text == nullptr ? "" : text, title == nullptr ? "" : title, type});
    if (host.whileMessageBoxOpen) {
        host.whileMessageBoxOpen();
    }
    if (host.messageBoxAnswers.empty()) {
        return reaperapi::kMessageBoxNo;
    }
    const int answer = host.messageBoxAnswers.front();
    host.messageBoxAnswers.erase(host.messageBoxAnswers.begin());
    return answer;
}

} // namespace

void ReaperStandin::serveDialogs() {
    serve<reaperapi::ShowMessageBox>(&showMessageBox);
}

} // namespace tonvik::standin
