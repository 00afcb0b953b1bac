/*
 * Saves a ProjectFile as JSON text and reads it back. Each saved structure has a pair of
 * functions, one building JSON and one rebuilding the structure, and they nest the way the data
 * does: a project calls the track pair, which calls the effect, send and envelope pairs. The two
 * halves of a pair share key names and array positions, so a change to one needs the same change
 * in the other. The readers do not check for themselves; a missing key or a wrong type throws, and
 * readProjectFileText turns that into an empty result.
 */
#include "standin/reaper/StandinProjectFileText.h"

#include <nlohmann/json.hpp>

#include <cstdio>
#include <filesystem>
#include <fstream>

namespace tonvik::standin {

namespace {

using Json = nlohmann::json;

// One flat array of 11 numbers: the three Data fields, then the eight bytes of Data4.
Json guidJson(const GUID& guid) {
    Json bytes = Json::array({guid.Data1, guid.Data2, guid.Data3});
    for (const std::uint8_t byte : guid.Data4) {
        bytes.push_back(byte);
    }
    return bytes;
}

// Data4 begins at index 3, after the three Data fields. An array that is too short makes at()
// throw, which fails the whole read.
GUID guidFrom(const Json& json) {
    GUID guid{};
    guid.Data1 = json.at(0).get<std::uint32_t>();
    guid.Data2 = json.at(1).get<std::uint16_t>();
    guid.Data3 = json.at(2).get<std::uint16_t>();
    for (std::size_t i = 0; i < 8; ++i) {
        guid.Data4[i] = json.at(3 + i).get<std::uint8_t>();
    }
    return guid;
}

// An empty optional is written as null instead of being left out, so the readers can demand the
// key and still tell an absent value from a missing one.
template <typename T> Json optionalJson(const std::optional<T>& value) {
    return value ? Json(*value) : Json(nullptr);
}

template <typename T> std::optional<T> optionalFrom(const Json& json) {
    return json.is_null() ? std::nullopt : std::optional<T>(json.get<T>());
}

// The braces make a JSON object because each inner list is a pair that starts with a string;
// nlohmann would turn any other shape into an array.
Json parameterJson(const Parameter& parameter) {
    return {{"name", parameter.name},       {"ident", parameter.ident},
            {"value", parameter.value},     {"step", optionalJson(parameter.step)},
            {"toggle", parameter.toggle},   {"minimum", parameter.minimum},
            {"maximum", parameter.maximum}, {"mid", parameter.mid},
            {"section", parameter.section}};
}

Parameter parameterFrom(const Json& json) {
    Parameter parameter;
    parameter.name = json.at("name").get<std::string>();
    parameter.ident = json.at("ident").get<std::string>();
    parameter.value = json.at("value").get<double>();
    parameter.step = optionalFrom<double>(json.at("step"));
    parameter.toggle = json.at("toggle").get<bool>();
    parameter.minimum = json.at("minimum").get<double>();
    parameter.maximum = json.at("maximum").get<double>();
    parameter.mid = json.at("mid").get<double>();
    parameter.section = json.at("section").get<std::string>();
    return parameter;
}

// Calls itself for the children, so containers inside containers are saved to any depth, each
// effect with its own parameters and children nested in its object.
Json fxJson(const Fx& fx) {
    Json parameters = Json::array();
    for (const Parameter& parameter : fx.parameters) {
        parameters.push_back(parameterJson(parameter));
    }
    Json children = Json::array();
    for (const Fx& child : fx.children) {
        children.push_back(fxJson(child));
    }
    // The formatting is stored as the enum's number. Reordering the Formatting values would change
    // what existing files mean.
    return {{"guid", guidJson(fx.guid)},
            {"guidReadable", fx.guidReadable},
            {"name", fx.name},
            {"pluginName", fx.pluginName},
            {"ident", fx.ident},
            {"type", fx.type},
            {"formatting", static_cast<int>(fx.formatting)},
            {"parameters", std::move(parameters)},
            {"container", fx.container},
            {"children", std::move(children)},
            {"states", fx.states},
            {"enabled", fx.enabled},
            {"serializedState", optionalJson(fx.serializedState)},
            {"windowLines", fx.windowLines},
            {"parallel", optionalJson(fx.parallel)},
            {"channelConfig", optionalJson(fx.channelConfig)}};
}

// Mirrors fxJson, recursion included. Each key is required, those of optional values too:
// serializedState may be null but not absent.
Fx fxFrom(const Json& json) {
    Fx fx;
    fx.guid = guidFrom(json.at("guid"));
    fx.guidReadable = json.at("guidReadable").get<bool>();
    fx.name = json.at("name").get<std::string>();
    fx.pluginName = json.at("pluginName").get<std::string>();
    fx.ident = json.at("ident").get<std::string>();
    fx.type = json.at("type").get<std::string>();
    fx.formatting = static_cast<Formatting>(json.at("formatting").get<int>());
    for (const Json& parameter : json.at("parameters")) {
        fx.parameters.push_back(parameterFrom(parameter));
    }
    fx.container = json.at("container").get<bool>();
    for (const Json& child : json.at("children")) {
        fx.children.push_back(fxFrom(child));
    }
    fx.states = json.at("states").get<std::map<std::string, std::string>>();
    fx.enabled = json.at("enabled").get<bool>();
    fx.serializedState = optionalFrom<std::string>(json.at("serializedState"));
    fx.windowLines = json.at("windowLines").get<std::vector<std::string>>();
    fx.parallel = optionalFrom<std::string>(json.at("parallel"));
    fx.channelConfig = optionalFrom<std::string>(json.at("channelConfig"));
    return fx;
}

// The info map has string keys, so it becomes a JSON object and reads back as the same map.
Json sendJson(const Send& send) {
    return {{"name", send.name}, {"info", send.info}};
}

Send sendFrom(const Json& json) {
    Send send;
    send.name = json.at("name").get<std::string>();
    send.info = json.at("info").get<std::map<std::string, double>>();
    return send;
}

// Points are arrays without keys, which keeps long envelopes short in the file: a point reads like
// [1.5, 0.7, 0, 0.0, false]. Only the position tells the values apart.
Json pointsJson(const std::vector<EnvelopePoint>& points) {
    Json out = Json::array();
    for (const EnvelopePoint& point : points) {
        out.push_back({point.time, point.value, point.shape, point.tension, point.selected});
    }
    return out;
}

// The indexes follow the order in which pointsJson writes. Time, value and tension are all
// doubles, so swapping two of them on one side would raise no error and silently mix them up.
std::vector<EnvelopePoint> pointsFrom(const Json& json) {
    std::vector<EnvelopePoint> points;
    for (const Json& point : json) {
        points.push_back({point.at(0).get<double>(), point.at(1).get<double>(),
                          point.at(2).get<int>(), point.at(3).get<double>(),
                          point.at(4).get<bool>()});
    }
    return points;
}

// An automation item carries its own points, stored in the same form as the envelope's but kept
// apart from them.
Json envelopeJson(const TrackEnvelope& envelope) {
    Json items = Json::array();
    for (const AutomationItem& item : envelope.automationItems) {
        items.push_back({{"position", item.position},
                         {"length", item.length},
                         {"points", pointsJson(item.points)}});
    }
    return {{"chunkName", envelope.chunkName},
            {"send", envelope.send},
            {"fxGuid", envelope.fxGuid ? guidJson(*envelope.fxGuid) : Json(nullptr)},
            {"parameter", envelope.parameter},
            {"guid", guidJson(envelope.guid)},
            {"scalingMode", envelope.scalingMode},
            {"defaultValue", envelope.defaultValue},
            {"points", pointsJson(envelope.points)},
            {"automationItems", std::move(items)}};
}

TrackEnvelope envelopeFrom(const Json& json) {
    TrackEnvelope envelope;
    envelope.chunkName = json.at("chunkName").get<std::string>();
    envelope.send = json.at("send").get<int>();
    // Done by hand because a GUID is read by guidFrom, not by the get() call optionalFrom relies
    // on. With null, fxGuid stays empty.
    if (!json.at("fxGuid").is_null()) {
        envelope.fxGuid = guidFrom(json.at("fxGuid"));
    }
    envelope.parameter = json.at("parameter").get<int>();
    envelope.guid = guidFrom(json.at("guid"));
    envelope.scalingMode = json.at("scalingMode").get<int>();
    envelope.defaultValue = json.at("defaultValue").get<double>();
    envelope.points = pointsFrom(json.at("points"));
    for (const Json& item : json.at("automationItems")) {
        envelope.automationItems.push_back({item.at("position").get<double>(),
                                            item.at("length").get<double>(),
                                            pointsFrom(item.at("points"))});
    }
    return envelope;
}

// Effects, sends, outputs, items and envelopes are written as arrays, so their order on the track
// survives the round trip.
Json trackJson(const SavedTrack& track) {
    Json fx = Json::array();
    for (const Fx& one : track.fx) {
        fx.push_back(fxJson(one));
    }
    Json sends = Json::array();
    // A track's send is stored beside its destination number, while a hardware output has no
    // destination and is written as the bare send.
    for (const auto& [destination, send] : track.sends) {
        sends.push_back({{"destination", destination}, {"send", sendJson(send)}});
    }
    Json outputs = Json::array();
    for (const Send& output : track.hardwareOutputs) {
        outputs.push_back(sendJson(output));
    }
    Json items = Json::array();
    for (const SavedItem& item : track.items) {
        items.push_back({{"position", item.position},
                         {"length", item.length},
                         {"takeVolume", item.takeVolume},
                         {"sourceFile", item.sourceFile}});
    }
    Json envelopes = Json::array();
    for (const TrackEnvelope& envelope : track.envelopes) {
        envelopes.push_back(envelopeJson(envelope));
    }
    return {{"guid", guidJson(track.guid)}, {"envelopes", std::move(envelopes)},
            {"name", track.name},           {"info", track.info},
            {"strings", track.strings},     {"fx", std::move(fx)},
            {"sends", std::move(sends)},    {"hardwareOutputs", std::move(outputs)},
            {"items", std::move(items)}};
}

// Every key except envelopes is required, and one bad entry fails the whole project rather than
// dropping just that entry.
SavedTrack trackFrom(const Json& json) {
    SavedTrack track;
    track.guid = guidFrom(json.at("guid"));
    track.name = json.at("name").get<std::string>();
    track.info = json.at("info").get<std::map<std::string, double>>();
    track.strings = json.at("strings").get<std::map<std::string, std::string>>();
    for (const Json& fx : json.at("fx")) {
        track.fx.push_back(fxFrom(fx));
    }
    for (const Json& send : json.at("sends")) {
        track.sends.emplace_back(send.at("destination").get<int>(), sendFrom(send.at("send")));
    }
    for (const Json& output : json.at("hardwareOutputs")) {
        track.hardwareOutputs.push_back(sendFrom(output));
    }
    for (const Json& item : json.at("items")) {
        track.items.push_back({item.at("position").get<double>(), item.at("length").get<double>(),
                               item.at("takeVolume").get<double>(),
                               item.at("sourceFile").get<std::string>()});
    }
    // A file written before envelopes were saved holds none.
    if (json.contains("envelopes")) {
        for (const Json& envelope : json.at("envelopes")) {
            track.envelopes.push_back(envelopeFrom(envelope));
        }
    }
    return track;
}

// The master goes through trackJson like any other track but has its own key, so it is never
// mistaken for an entry of the tracks array.
Json projectJson(const ProjectFile& file) {
    Json tracks = Json::array();
    for (const SavedTrack& track : file.tracks) {
        tracks.push_back(trackJson(track));
    }
    Json extState = Json::array();
    // The key here is a pair of strings, while a JSON object key is a single string. Each entry is
    // therefore written as an array of three: both key parts, then the value.
    for (const auto& [key, value] : file.extState) {
        extState.push_back({key.first, key.second, value});
    }
    return {{"path", file.path},
            {"master", trackJson(file.master)},
            {"tracks", std::move(tracks)},
            {"extState", std::move(extState)},
            {"renderNumbers", file.renderNumbers},
            {"renderTexts", file.renderTexts},
            {"timeSelection", {file.timeSelectionStart, file.timeSelectionEnd}},
            {"loop", {file.loopStart, file.loopEnd}},
            {"repeat", file.repeat},
            {"cursor", optionalJson(file.cursor)},
            {"extensionLines", file.extensionLines}};
}

// Rebuilds the project in memory and returns it only when complete. An exception on the way leaves
// the caller with nothing half filled.
ProjectFile projectFrom(const Json& json) {
    ProjectFile file;
    file.path = json.at("path").get<std::string>();
    file.master = trackFrom(json.at("master"));
    for (const Json& track : json.at("tracks")) {
        file.tracks.push_back(trackFrom(track));
    }
    for (const Json& entry : json.at("extState")) {
        // Assigns by key, so if the same pair appears twice in the file the later value wins.
        file.extState[{entry.at(0).get<std::string>(), entry.at(1).get<std::string>()}] =
            entry.at(2).get<std::string>();
    }
    file.renderNumbers = json.at("renderNumbers").get<std::map<std::string, double>>();
    file.renderTexts = json.at("renderTexts").get<std::map<std::string, std::string>>();
    // The time selection and the loop are arrays of two, start first.
    file.timeSelectionStart = json.at("timeSelection").at(0).get<double>();
    file.timeSelectionEnd = json.at("timeSelection").at(1).get<double>();
    file.loopStart = json.at("loop").at(0).get<double>();
    file.loopEnd = json.at("loop").at(1).get<double>();
    file.repeat = json.at("repeat").get<bool>();
    file.cursor = optionalFrom<double>(json.at("cursor"));
    file.extensionLines = json.at("extensionLines").get<std::vector<std::string>>();
    return file;
}

} // namespace

// Writes to a neighbouring file and renames it over the target at the end, so a write that fails
// midway leaves the previous project file as it was. Returns true only once the new file is in
// place.
bool writeProjectFileText(const ProjectFile& file, const std::string& path) {
    const std::string partial = path + ".saving";
    {
        // The inner block closes the stream before the rename, which Windows may refuse for a file
        // that is still open.
        std::ofstream out(partial, std::ios::binary | std::ios::trunc);
        out << projectJson(file).dump(1) << "\n";
        // Pushes buffered text out now, so a full disk shows in the stream's state before it is
        // tested.
        out.flush();
        if (!out) {
            std::remove(partial.c_str());
            return false;
        }
    }
    std::error_code error;
    // Replaces an existing file at the path. The error argument makes a failure come back as false
    // instead of as an exception.
    std::filesystem::rename(partial, path, error);
    return !error;
}

// Gives an empty result both for a file that cannot be opened and for one whose content does not
// fit, so the caller cannot tell the two apart.
std::optional<ProjectFile> readProjectFileText(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        return std::nullopt;
    }
    // Broken syntax, missing keys and wrong types all throw classes derived from Json::exception,
    // so one handler covers them. Other exceptions, such as running out of memory, pass through to
    // the caller.
    try {
        return projectFrom(Json::parse(in));
    } catch (const Json::exception&) {
        return std::nullopt;
    }
}

} // namespace tonvik::standin
