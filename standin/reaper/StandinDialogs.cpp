// The simulated host's modal question. While it is open, a test's action may change the
// project, as the user could with REAPER's window behind the question.

#include "standin/reaper/ReaperStandin.h"

#include <algorithm>
#include <cstring>
#include <optional>
#include <string>

namespace tonvik::standin {

namespace {

// Answers modal questions from queues filled beforehand. Each call that goes through records what
// was asked and then takes the front answer of its own queue, so answers are used up in the order
// of the questions. A failed call leaves both the record and the queue as they were.
int showMessageBox(const char* text, const char* title, int type) {
    StandinCall call("ShowMessageBox");
    ReaperStandin& host = call.host();
    if (call.failed()) {
        return 0;
    }
    host.messageBoxQuestions.push_back(
        {text == nullptr ? "" : text, title == nullptr ? "" : title, type});
    // Runs after the question is recorded and before an answer is taken, so the action can still
    // supply the answer.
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

bool getUserInputs(const char* title, int fieldCount, const char* captions, char* buffer,
                   int bufferSize) {
    StandinCall call("GetUserInputs");
    ReaperStandin& host = call.host();
    if (call.failed() || buffer == nullptr || bufferSize <= 0) {
        return false;
    }
    // The buffer's initial text is saved before the answer overwrites it; strnlen stops at
    // bufferSize if no terminator is found.
    host.userInputsPrompts.push_back(
        {title == nullptr ? "" : title, fieldCount, captions == nullptr ? "" : captions,
         std::string(buffer, strnlen(buffer, bufferSize)), bufferSize});
    if (host.userInputsAnswers.empty()) {
        return false;
    }
    const std::optional<std::string> answer = host.userInputsAnswers.front();
    host.userInputsAnswers.erase(host.userInputsAnswers.begin());
    // An empty optional is used up like any answer but returns false and leaves the buffer
    // unchanged.
    if (!answer) {
        return false;
    }
    // One byte is kept for the terminator: with bufferSize 4, "hello" becomes "hel".
    const std::size_t length = std::min(answer->size(), static_cast<std::size_t>(bufferSize - 1));
    answer->copy(buffer, length);
    buffer[length] = '\0';
    return true;
}

} // namespace

void ReaperStandin::serveDialogs() {
    serve<reaperapi::ShowMessageBox>(&showMessageBox);
    serve<reaperapi::GetUserInputs>(&getUserInputs);
}

} // namespace tonvik::standin
