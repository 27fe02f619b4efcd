// Every kind of designer mistake fails with an AssetError naming the file, the JSON path and what was
// expected, and leaves nothing awake behind.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <map>

#include "AssetFolder.h"
#include "Probe.h"
#include "platform/assets/Instantiate.h"

using namespace engine;
using testing::HasSubstr;

namespace {

enum class Action { InstantiatePrefab, LoadSceneFile, LoadData };

struct ErrorCase {
    const char* name;
    std::map<std::string, std::string> files;
    Action action;
    const char* load;     // the path handed to the loader
    const char* file;     // the file the message must name
    const char* jsonPath; // the JSON path it must name ("" = the file as a whole)
    const char* expected; // a fragment of the explanation
};

void PrintTo(const ErrorCase& c, std::ostream* os) {
    *os << c.name;
}

const std::string Enemy = R"({"name": "Enemy", "components": [{"type": "Probe"}],
                              "children": [{"name": "Body", "components": [{"type": "Marker"}]}]})";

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
    {"ReferenceInADataAsset",
     {{"t.json", R"({"speed": 1, "tint": {"ref": "A"}})"}},
     Action::LoadData,
     "t.json",
     "t.json",
     "tint",
     "expected a colour"},
};

class AssetErrorsTest : public testing::TestWithParam<ErrorCase> {};

TEST_P(AssetErrorsTest, NamesFileAndPathAndLeavesNothingAwake) {
    probe::RegisterProbeTypes();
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
            Instantiate(scene, *db.LoadPrefab(c.load));
            break;
        case Action::LoadSceneFile:
            LoadScene(scene, c.load, db);
            break;
        case Action::LoadData:
            db.Load<probe::Tuning>(c.load);
            break;
        }
        FAIL() << "no error raised";
    } catch (const AssetError& e) {
        const std::string message = e.what();
        EXPECT_EQ(e.File(), c.file) << message;
        EXPECT_EQ(e.JsonPath(), c.jsonPath) << message;
        EXPECT_THAT(message, HasSubstr(std::string(c.file) + ": "));
        if (*c.jsonPath) {
            EXPECT_THAT(message, HasSubstr(c.jsonPath));
        }
        EXPECT_THAT(message, HasSubstr(c.expected));
    }
    EXPECT_TRUE(probe::AwakeLog().empty());
    scene.RunEndOfFrame();
    EXPECT_EQ(scene.ObjectCount(), 0u);
}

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
    auto scenes = db.SceneFromText("s.json", R"({"objects": []})");
    auto prefab = db.PrefabFromText("p.json", R"({"name": "P"})");
    EXPECT_THROW(Instantiate(scene, *scenes), AssetError);
    EXPECT_THROW(LoadScene(scene, *prefab), AssetError);
}

} // namespace
