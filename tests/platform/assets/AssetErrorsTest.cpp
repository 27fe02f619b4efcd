// Every kind of designer mistake fails with an AssetError naming the file, the JSON path and what was
// expected, and leaves nothing awake behind.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cerrno>
#include <cstring>
#include <functional>
#include <map>

#include "AssetFolder.h"
#include "Probe.h"
#include "platform/assets/Instantiate.h"

using namespace engine;
using testing::HasSubstr;
using testing::Not;

namespace {

// Selects the call made in the test's switch. A prefab is loaded and then instantiated, a scene
// file is loaded straight into the scene, and a data asset is only loaded, as probe::Tuning, so
// that branch never touches the scene.
enum class Action { InstantiatePrefab, LoadSceneFile, LoadData };

// One row of the table: the files to write, the call to make and the error it must raise. The path
// loaded and the file blamed are separate fields because a mistake inside a nested prefab is
// reported against that prefab: ErrorInsideANestedPrefab loads s.json but must name enemy.json.
struct ErrorCase {
    const char* name;
    // Maps a path relative to the assets folder to the file's text. MissingFile leaves it empty,
    // so its folder holds nothing to find.
    std::map<std::string, std::string> files;
    Action action;
    const char* load;     // the path handed to the loader
    const char* file;     // the file the message must name
    // Compared whole, so the notation matters: dots join keys, brackets hold array indices counted
    // from 0, and an empty key is written as [""], as in objects[0].overrides[""].Probe._flag.
    const char* jsonPath; // the JSON path it must name ("" = the file as a whole)
    const char* expected; // a fragment of the explanation
};

// GoogleTest finds this overload through the argument's namespace and uses it to show the
// parameter. Without it a failing case would be printed as the raw bytes of the struct.
void PrintTo(const ErrorCase& c, std::ostream* os) {
    *os << c.name;
}

// A sound prefab shared by several cases, which depend on its exact shape: the root has a Probe,
// Body has a Marker but no Probe, and there is no Arm or Legs. It has to stay above the table,
// since globals in one source file are initialised in order and the table copies this string.
const std::string Enemy = R"({"name": "Enemy", "components": [{"type": "Probe"}],
                              "children": [{"name": "Body", "components": [{"type": "Marker"}]}]})";

// The numeric cases probe two separate limits. 1e400 and -1e999 lie beyond the largest double,
// about 1.8e308, and must be reported as out of range even in a nested file. 1e39 and -4e38 fit a
// double but not a float, whose largest value is about 3.4e38, so they test the later narrowing.
// In PrefabIncludingItself, a.json includes b.json, which names a.json again, so the error belongs
// to b.json, where the circle closes.
const ErrorCase Cases[] = {
    {"UnknownComponentType",
     {{"p.json", R"({"children": [{"components": [{"type": "Nope"}]}]})"}},
     Action::InstantiatePrefab,
     "p.json",
     "p.json",
     "children[0].components[0].type",
     "unknown component type 'Nope'"},
    {"UnknownField",
     {{"p.json", R"({"components": [{"type": "Probe", "_sped": 1}]})"}},
     Action::InstantiatePrefab,
     "p.json",
     "p.json",
     "components[0]._sped",
     "unknown field '_sped'"},
    {"WrongKindNumber",
     {{"p.json", R"({"components": [{"type": "Probe", "_speed": "fast"}]})"}},
     Action::InstantiatePrefab,
     "p.json",
     "p.json",
     "components[0]._speed",
     "expected a number"},
    {"WrongKindInteger",
     {{"p.json", R"({"components": [{"type": "Probe", "_count": 1.5}]})"}},
     Action::InstantiatePrefab,
     "p.json",
     "p.json",
     "components[0]._count",
     "expected a whole number"},
    {"WrongKindVector",
     {{"p.json", R"({"components": [{"type": "Probe", "_v3": [1, 2]}]})"}},
     Action::InstantiatePrefab,
     "p.json",
     "p.json",
     "components[0]._v3",
     "expected [x, y, z]"},
    {"WrongKindColour",
     {{"p.json", R"({"components": [{"type": "Probe", "_color": "#12345"}]})"}},
     Action::InstantiatePrefab,
     "p.json",
     "p.json",
     "components[0]._color",
     "#RRGGBB"},
    {"WrongKindCurve",
     {{"p.json", R"({"components": [{"type": "Probe", "_curve": {"keys": [[0, 1, 2]]}}]})"}},
     Action::InstantiatePrefab,
     "p.json",
     "p.json",
     "components[0]._curve",
     "key 0 of the curve"},
    {"WrongKindInNestedRecord",
     {{"p.json", R"({"components": [{"type": "Probe", "_path": [{"wait": 1}, {"wait": true}]}]})"}},
     Action::InstantiatePrefab,
     "p.json",
     "p.json",
     "components[0]._path[1].wait",
     "expected a number"},
    {"UnknownFieldInRecord",
     {{"p.json", R"({"components": [{"type": "Probe", "_home": {"pont": [0, 0, 0]}}]})"}},
     Action::InstantiatePrefab,
     "p.json",
     "p.json",
     "components[0]._home.pont",
     "unknown field 'pont'"},
    {"UnknownEnumName",
     {{"p.json", R"({"components": [{"type": "Probe", "_mood": "Happy"}]})"}},
     Action::InstantiatePrefab,
     "p.json",
     "p.json",
     "components[0]._mood",
     "expected one of Calm, Angry, Sleepy"},
    {"ReferenceToMissingObject",
     {{"p.json",
       R"({"components": [{"type": "Probe", "_peer": "Body/Gun"}], "children": [{"name": "Body"}]})"}},
     Action::InstantiatePrefab,
     "p.json",
     "p.json",
     "components[0]._peer",
     "'Body/Gun' does not resolve"},
    {"ReferenceToObjectWithoutTheComponent",
     {{"p.json", R"({"components": [{"type": "Probe", "_peers": ["Body"]}],
                     "children": [{"name": "Body", "components": [{"type": "Marker"}]}]})"}},
     Action::InstantiatePrefab,
     "p.json",
     "p.json",
     "components[0]._peers[0]",
     "that object has no Probe"},
    {"ReferenceNamingTheWrongComponent",
     {{"p.json", R"({"components": [{"type": "Probe", "_peer": {"ref": "Body", "component": "Marker"}}],
                     "children": [{"name": "Body", "components": [{"type": "Probe"}, {"type": "Marker"}]}]})"}},
     Action::InstantiatePrefab,
     "p.json",
     "p.json",
     "components[0]._peer",
     "is not the field's type"},
    {"ReferenceInScenePastAnInstance",
     {{"enemy.json", Enemy}, {"s.json", R"({"objects": [{"prefab": "enemy.json", "name": "E"},
                                 {"components": [{"type": "Probe", "_peer": "E/Legs"}]}]})"}},
     Action::LoadSceneFile,
     "s.json",
     "s.json",
     "objects[1].components[0]._peer",
     "'E/Legs' does not resolve"},
    {"MissingFile",
     {},
     Action::InstantiatePrefab,
     "prefabs/none.json",
     "prefabs/none.json",
     "",
     "file not found"},
    {"MissingNestedPrefab",
     {{"s.json", R"({"objects": [{"name": "A"}, {"prefab": "gone.json"}]})"}},
     Action::LoadSceneFile,
     "s.json",
     "s.json",
     "objects[1].prefab",
     "file not found"},
    {"MissingAssetOfAField",
     {{"p.json", R"({"components": [{"type": "Probe", "_tuning": "data/gone.json"}]})"}},
     Action::InstantiatePrefab,
     "p.json",
     "p.json",
     "components[0]._tuning",
     "file not found"},
    {"MalformedJson",
     {{"p.json", "{\"name\": \"A\",\n \"components\": [}"}},
     Action::InstantiatePrefab,
     "p.json",
     "p.json",
     "",
     "malformed JSON"},
    {"UnknownObjectKey",
     {{"p.json", R"({"children": [{"posiiton": [0, 0, 0]}]})"}},
     Action::InstantiatePrefab,
     "p.json",
     "p.json",
     "children[0].posiiton",
     "unknown key 'posiiton'"},
    {"WrongKindObjectPlacement",
     {{"p.json", R"({"rotation": "north"})"}},
     Action::InstantiatePrefab,
     "p.json",
     "p.json",
     "rotation",
     "Euler angles"},
    {"OverrideOfMissingObject",
     {{"enemy.json", Enemy},
      {"s.json", R"({"objects": [{"prefab": "enemy.json", "overrides": {"Arm": {"Probe": {}}}}]})"}},
     Action::LoadSceneFile,
     "s.json",
     "s.json",
     "objects[0].overrides.Arm",
     "no object 'Arm'"},
    {"OverrideOfMissingComponent",
     {{"enemy.json", Enemy},
      {"s.json",
       R"({"objects": [{"prefab": "enemy.json", "overrides": {"Body": {"Probe": {"_speed": 1}}}}]})"}},
     Action::LoadSceneFile,
     "s.json",
     "s.json",
     "objects[0].overrides.Body.Probe",
     "has no Probe component"},
    {"OverrideWithWrongKind",
     {{"enemy.json", Enemy},
      {"s.json", R"({"objects": [{"prefab": "enemy.json", "overrides": {"": {"Probe": {"_flag": 1}}}}]})"}},
     Action::LoadSceneFile,
     "s.json",
     "s.json",
     R"(objects[0].overrides[""].Probe._flag)",
     "expected true or false"},
    {"ErrorInsideANestedPrefab",
     {{"enemy.json", R"({"components": [{"type": "Probe", "_speed": [1]}]})"},
      {"s.json", R"({"objects": [{"name": "A"}, {"prefab": "enemy.json"}]})"}},
     Action::LoadSceneFile,
     "s.json",
     "enemy.json",
     "components[0]._speed",
     "in the prefab instance at s.json: objects[1]"},
    {"PrefabIncludingItself",
     {{"a.json", R"({"children": [{"prefab": "b.json"}]})"},
      {"b.json", R"({"children": [{"prefab": "a.json"}]})"}},
     Action::InstantiatePrefab,
     "a.json",
     "b.json",
     "children[0].prefab",
     "includes itself"},
    {"PathLeavingTheAssetsFolder",
     {{"p.json", R"({"children": [{"prefab": "../outside.json"}]})"}},
     Action::InstantiatePrefab,
     "p.json",
     "p.json",
     "children[0].prefab",
     "leaves the assets folder"},
    {"DataAssetWrongKind",
     {{"t.json", R"({"speed": 1, "levels": [1, "two"]})"}},
     Action::LoadData,
     "t.json",
     "t.json",
     "levels[1]",
     "expected a whole number"},
    {"DataAssetUnknownField",
     {{"t.json", R"({"sped": 1})"}},
     Action::LoadData,
     "t.json",
     "t.json",
     "sped",
     "unknown field 'sped'"},
    {"NumberBeyondDouble",
     {{"p.json", R"({"components": [{"type": "Probe", "_precise": 1e400}]})"}},
     Action::InstantiatePrefab,
     "p.json",
     "p.json",
     "components[0]._precise",
     "out of range"},
    {"NumberBeyondDoubleInADataAsset",
     {{"t.json", R"({"speed": 1, "levels": [1, -1e999]})"}},
     Action::LoadData,
     "t.json",
     "t.json",
     "levels[1]",
     "out of range"},
    {"NumberBeyondDoubleInANestedPrefab",
     {{"enemy.json", R"({"position": [0, 1e400, 0]})"},
      {"s.json", R"({"objects": [{"prefab": "enemy.json"}]})"}},
     Action::LoadSceneFile,
     "s.json",
     "enemy.json",
     "position[1]",
     "out of range"},
    {"FloatBeyondFloat",
     {{"p.json", R"({"components": [{"type": "Probe", "_speed": 1e39}]})"}},
     Action::InstantiatePrefab,
     "p.json",
     "p.json",
     "components[0]._speed",
     "within the float range"},
    {"FloatBeyondFloatInAVector",
     {{"p.json", R"({"components": [{"type": "Probe", "_v3": [0, -4e38, 0]}]})"}},
     Action::InstantiatePrefab,
     "p.json",
     "p.json",
     "components[0]._v3",
     "element 1"},
    {"FloatBeyondFloatInAPlacement",
     {{"p.json", R"({"children": [{"scale": [1, 1, 1e39]}]})"}},
     Action::InstantiatePrefab,
     "p.json",
     "p.json",
     "children[0].scale",
     "finite"},
    {"FloatBeyondFloatInACurve",
     {{"p.json", R"({"components": [{"type": "Probe", "_curve": {"keys": [[0, 1e39]]}}]})"}},
     Action::InstantiatePrefab,
     "p.json",
     "p.json",
     "components[0]._curve",
     "finite"},
    {"DuplicateKey",
     {{"p.json", R"({"components": [{"type": "Probe", "_speed": 1, "_speed": 2}]})"}},
     Action::InstantiatePrefab,
     "p.json",
     "p.json",
     "components[0]._speed",
     "the key '_speed' appears twice"},
    {"DuplicateKeyInADataAsset",
     {{"t.json", R"({"speed": 1, "speed": 1})"}},
     Action::LoadData,
     "t.json",
     "t.json",
     "speed",
     "appears twice"},
    {"OutOfRangeNumber",
     {{"p.json", R"({"components": [{"type": "Probe", "_ratio": 1.5}]})"}},
     Action::InstantiatePrefab,
     "p.json",
     "p.json",
     "components[0]._ratio",
     "expected a value from 0 to 1, got 1.5"},
    {"OutOfRangeArrayElement",
     {{"p.json", R"({"components": [{"type": "Probe", "_delays": [0, 2, -1]}]})"}},
     Action::InstantiatePrefab,
     "p.json",
     "p.json",
     "components[0]._delays",
     "expected a value at least 0, got -1 (element 2)"},
    {"OutOfRangeVectorComponent",
     {{"p.json", R"({"components": [{"type": "Probe", "_size": [1, 0, 1]}]})"}},
     Action::InstantiatePrefab,
     "p.json",
     "p.json",
     "components[0]._size",
     "expected a value greater than 0, got 0 (element 1)"},
    {"OutOfRangeInAnOverride",
     {{"enemy.json", Enemy},
      {"s.json",
       R"({"objects": [{"prefab": "enemy.json", "overrides": {"": {"Probe": {"_ratio": -0.1}}}}]})"}},
     Action::LoadSceneFile,
     "s.json",
     "s.json",
     R"(objects[0].overrides[""].Probe._ratio)",
     "from 0 to 1"},
    {"ReferenceInADataAsset",
     {{"t.json", R"({"speed": 1, "tint": {"ref": "A"}})"}},
     Action::LoadData,
     "t.json",
     "t.json",
     "tint",
     "expected a colour"},
};

// Adds no state of its own; it exists to carry the ErrorCase parameter, and GoogleTest builds a
// new instance for each row.
class AssetErrorsTest : public testing::TestWithParam<ErrorCase> {};

// Writes the row's files to a temporary folder, makes the chosen call and checks the AssetError it
// throws. The checks after the catch block then apply to the scene and log as the failed call left
// them.
TEST_P(AssetErrorsTest, NamesFileAndPathAndLeavesNothingAwake) {
    // Runs again for each row, so registering the same types repeatedly in one process has to be
    // harmless.
    probe::RegisterProbeTypes();
    // The log is shared between tests, so entries left by an earlier one would break the emptiness
    // check at the end.
    probe::AwakeLog().clear();
    const ErrorCase& c = GetParam();
    AssetFolder folder;
    for (const auto& [path, text] : c.files)
        folder.Write(path, text);
    AssetDatabase db(folder.Root());
    Scene scene;
    try {
        switch (c.action) {
        case Action::InstantiatePrefab:
            // Loading and instantiating share one statement inside the try block, so a row does
            // not pin down which of the two raises the error.
            Instantiate(scene, *db.LoadPrefab(c.load));
            break;
        case Action::LoadSceneFile:
            LoadScene(scene, c.load, db);
            break;
        case Action::LoadData:
            // The result is dropped because only the exception matters here.
            db.Load<probe::Tuning>(c.load);
            break;
        }
        // Reached only when nothing was thrown. FAIL returns from the test at once, so the checks
        // below are skipped in that case. An exception of another type is not caught here and is
        // reported by GoogleTest as a failure.
        FAIL() << "no error raised";
    } catch (const AssetError& e) {
        const std::string message = e.what();
        // File and path must match completely, while the explanation further down is matched as a
        // fragment, so its remaining wording can change without touching the table.
        EXPECT_EQ(e.File(), c.file) << message;
        EXPECT_EQ(e.JsonPath(), c.jsonPath) << message;
        EXPECT_THAT(message, HasSubstr(std::string(c.file) + ": "));
        // Every string contains the empty string, so for an error about the file as a whole this
        // check would prove nothing.
        if (*c.jsonPath) {
            EXPECT_THAT(message, HasSubstr(c.jsonPath));
        }
        EXPECT_THAT(message, HasSubstr(c.expected));
    }
    // This must hold even when sound objects precede the faulty one. In
    // ReferenceInScenePastAnInstance, objects[0] is a valid Enemy with a Probe, and the error
    // comes only from objects[1].
    EXPECT_TRUE(probe::AwakeLog().empty());
    // The count is taken after the end of the frame, so a failed load may leave the removal of its
    // objects to that step.
    scene.RunEndOfFrame();
    EXPECT_EQ(scene.ObjectCount(), 0u);
}

// The last argument turns each row's name into the suffix of its test, for example
// Kinds/AssetErrorsTest.NamesFileAndPathAndLeavesNothingAwake/DuplicateKey. GoogleTest therefore
// needs the names to be unique and free of spaces and punctuation.
INSTANTIATE_TEST_SUITE_P(Kinds, AssetErrorsTest, testing::ValuesIn(Cases),
                         [](const testing::TestParamInfo<ErrorCase>& info) {
                             return std::string(info.param.name);
                         });

TEST(AssetErrors, MalformedJsonNamesTheLine) {
    AssetDatabase db;
    try {
        db.PrefabFromText("inline.json", "{\"name\": \"A\",\n \"children\": [}");
        FAIL();
    } catch (const AssetError& e) {
        EXPECT_THAT(e.what(), HasSubstr("inline.json: malformed JSON"));
        EXPECT_THAT(e.what(), HasSubstr("line 2"));
    }
}

TEST(AssetErrors, ScenesAndPrefabsAreNotInterchangeable) {
    AssetDatabase db;
    Scene scene;
    // Both texts are valid for their own kind and are loaded outside EXPECT_THROW, so the
    // exceptions below can only come from mixing up the kinds.
    auto scenes = db.SceneFromText("s.json", R"({"objects": []})");
    auto prefab = db.PrefabFromText("p.json", R"({"name": "P"})");
    EXPECT_THROW(Instantiate(scene, *scenes), AssetError);
    EXPECT_THROW(LoadScene(scene, *prefab), AssetError);
}

} // namespace

namespace {

// An object whose "children" nest `depth` levels, with `leaf` as the innermost object.
std::string Nested(int depth, const std::string& leaf = "{}") {
    std::string text;
    // Each round opens an object and an array, so the JSON nests twice as deep as the objects:
    // Nested(2, "X") gives {"children": [{"children": [X]}]}. The second loop closes them from the
    // inside out.
    for (int i = 0; i < depth; ++i)
        text += R"({"children": [)";
    text += leaf;
    for (int i = 0; i < depth; ++i)
        text += "]}";
    return text;
}

// Returns the text of the AssetError raised by the call. If none is raised it returns a plain
// marker, so a substring check on the result fails with a readable message. Other exceptions pass
// through to GoogleTest.
std::string ErrorOf(const std::function<void()>& load) {
    try {
        load();
    } catch (const AssetError& e) {
        return e.what();
    }
    return "no error";
}

TEST(AssetErrors, DeepNestingIsRefusedWithoutExhaustingTheStack) {
    AssetDatabase db;
    // A depth of 70 makes 141 JSON levels with the leaf, just past the limit of 128. The larger
    // depths would strain a parser that recursed to the end before checking.
    for (int depth : {70, 8000, 100000}) {
        const std::string message = ErrorOf([&] { db.PrefabFromText("deep.json", Nested(depth)); });
        EXPECT_THAT(message, HasSubstr("deep.json: children[0]")) << depth;
        EXPECT_THAT(message, HasSubstr("nested deeper than 128 levels")) << depth;
    }
    // 50 nested objects make 101 JSON levels with the leaf, which is within the limit.
    EXPECT_NO_THROW(db.PrefabFromText("fine.json", Nested(50)));
}

TEST(AssetErrors, ObjectTreesNestedThroughPrefabInstancesHaveADepthLimit) {
    AssetFolder folder;
    // Each file reaches only 81 JSON levels, so the per-file limit stays out of play. Together the
    // three trees stack 40 + 40 + 40 objects and a leaf, 121 levels, which passes the limit of 100
    // only once the instances are joined.
    folder.Write("a.json", Nested(40, R"({"prefab": "b.json"})"));
    folder.Write("b.json", Nested(40, R"({"prefab": "c.json"})"));
    folder.Write("c.json", Nested(40));
    AssetDatabase db(folder.Root());
    Scene scene;
    EXPECT_THAT(ErrorOf([&] { Instantiate(scene, *db.LoadPrefab("a.json")); }),
                HasSubstr("objects nest deeper than 100 levels"));
    scene.RunEndOfFrame();
    EXPECT_EQ(scene.ObjectCount(), 0u);

    // Each file includes the next, and chain39.json names a chain40.json that is never written.
    // The limit of 32 has to stop the load before that gap is reached, or the message would be
    // about a missing file.
    for (int i = 0; i < 40; ++i)
        folder.Write("chain" + std::to_string(i) + ".json",
                     R"({"children": [{"prefab": "chain)" + std::to_string(i + 1) + R"(.json"}]})");
    // LoadPrefab alone must raise this, so nested prefabs are followed while loading and not first
    // at instantiation.
    EXPECT_THAT(ErrorOf([&] { db.LoadPrefab("chain0.json"); }), HasSubstr("nest more than 32 deep"));
}

TEST(AssetErrors, FilesThatAreNotRegularFilesSayWhatTheyAre) {
    AssetFolder folder;
    std::filesystem::create_directories(folder.Root() / "folder.json");
    // An ASSERT, because without the FIFO the check below would meet a missing file instead.
    ASSERT_EQ(mkfifo((folder.Root() / "fifo.json").c_str(), 0600), 0);
    // A relative link target is resolved from the folder holding the link, so loop.json points to
    // itself and opening it fails with ELOOP.
    std::filesystem::create_symlink("loop.json", folder.Root() / "loop.json");
    AssetDatabase db(folder.Root());
    EXPECT_THAT(ErrorOf([&] { db.LoadPrefab("folder.json"); }),
                HasSubstr("folder.json: is a folder, not a file"));
    // A FIFO is refused at once, without waiting for a writer.
    EXPECT_THAT(ErrorOf([&] { db.LoadPrefab("fifo.json"); }), HasSubstr("fifo.json: is not a regular file"));
    const std::string loop = ErrorOf([&] { db.Load<probe::Tuning>("loop.json"); });
    EXPECT_THAT(loop, HasSubstr(std::strerror(ELOOP)));
    // A path that exists but cannot be resolved must not be reported as absent, which would send
    // the designer looking for the wrong problem.
    EXPECT_THAT(loop, Not(HasSubstr("not found")));
}

TEST(AssetErrors, EchoedDesignerTextIsEscapedAndCut) {
    AssetDatabase db;
    Scene scene;
    probe::RegisterProbeTypes();
    // 1 << 20 is 1048576, the byte count the message must state. The size check below then shows
    // that the value itself was cut.
    const std::string huge(1 << 20, 'x');
    const std::string message = ErrorOf([&] {
        Instantiate(scene, *db.PrefabFromText("p.json", R"({"components": [{"type": "Probe", "_speed": ")" +
                                                            huge + R"("}]})"));
    });
    EXPECT_THAT(message, HasSubstr("p.json: components[0]._speed: expected a number"));
    EXPECT_THAT(message, HasSubstr("(1048576 bytes)"));
    EXPECT_LT(message.size(), 400u);

    // Both fields hold a wrong value, and the message expected is the one for _label, a number
    // where a string belongs.
    const std::string forged = ErrorOf([&] {
        Instantiate(scene, *db.PrefabFromText("p.json", R"({"components": [{"type": "Probe", "_label": 1,
            "_mood": "Calm\nERROR: forged\u0000"}]})"));
    });
    EXPECT_THAT(forged, HasSubstr("expected a string"));
    const std::string badEnum = ErrorOf([&] {
        Instantiate(scene, *db.PrefabFromText("p.json", R"({"components": [{"type": "Probe",
            "_mood": "Calm\nERROR: forged\u0000!"}]})"));
    });
    EXPECT_THAT(badEnum, HasSubstr(R"(Calm\nERROR: forged\x00!)"));
    EXPECT_EQ(badEnum.find('\n'), std::string::npos);
    EXPECT_EQ(badEnum.find('\0'), std::string::npos);
    // Keys are echoed as well as values, so a line break inside an unknown key needs the same
    // escaping.
    const std::string badKey = ErrorOf([&] { db.PrefabFromText("p.json", R"({"na\nme": 1})"); });
    EXPECT_EQ(badKey.find('\n'), std::string::npos) << badKey;
    scene.RunEndOfFrame();
}

} // namespace
