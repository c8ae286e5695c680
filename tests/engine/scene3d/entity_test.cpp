// 3D entities: the registry's handle rule, moving and turning, the world-matrix update
// with parenting, the queries and the collision bounds.

#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "engine/scene3d/entity_functions.h"
#include "engine/scene3d/entity_registry.h"

namespace {

class EntityTest : public ::testing::Test {
protected:
    void TearDown() override { RemoveAllEntities(); }
    int32_t Make(int32_t parent = 0) { return AddEntity(std::make_unique<Entity>(kEntityMesh), "Cube", parent); }
    template <typename V>  // the engine's vector and the device's
    static void ExpectVector(const V& v, float x, float y, float z) {
        EXPECT_NEAR(v.x, x, 1e-5f);
        EXPECT_NEAR(v.y, y, 1e-5f);
        EXPECT_NEAR(v.z, z, 1e-5f);
    }
};

TEST_F(EntityTest, FreedPositionIsTakenAgainFirst) {
    int32_t a = Make(), b = Make(), c = Make();
    EXPECT_EQ(a, 1);
    EXPECT_EQ(b, 2);
    EXPECT_EQ(c, 3);
    EXPECT_EQ(FindEntity(b)->handle, 2);
    FreeEntity(b);
    EXPECT_EQ(FindEntity(b), nullptr);
    EXPECT_EQ(Make(), 2);
    EXPECT_EQ(Make(), 4);
}

TEST_F(EntityTest, HandlesNamingNoEntityAreIgnored) {
    for (int32_t h : {0, -1, 7}) {
        FreeEntity(h);
        MoveEntity(h, 1, 2, 3);
        TurnEntity(h, 10, 20, 30, 0);
        SetEntityMatrix(h, nullptr);
        UpdateEntity(h);
        Vector3 v{9, 9, 9};
        GetEntityAxisX(h, &v);
        ExpectVector(v, 9, 9, 9);
        EXPECT_EQ(GetEntityX(h, 1), 0.0f);
        EXPECT_EQ(GetEntityYaw(h), 0.0f);
        EXPECT_STREQ(GetEntityName(h).Text(), "");
        EXPECT_FALSE(EntitiesCollide(h, h));
    }
}

TEST_F(EntityTest, MoveFollowsTheTurnedForwardAxis) {
    int32_t h = Make();
    MoveEntity(h, 0, 0, 1);
    ExpectVector(FindEntity(h)->position, 0, 0, 1);
    // A yaw of 90 degrees turns forward onto world x.
    TurnEntity(h, 0, 90, 0, 0);
    UpdateEntity(h);
    ExpectVector(FindEntity(h)->axisZ, 1, 0, 0);
    MoveEntity(h, 0, 0, 1);
    ExpectVector(FindEntity(h)->position, 1, 0, 1);
    // Translate ignores the orientation.
    TranslateEntity(h, 0, 0, 1);
    ExpectVector(FindEntity(h)->position, 1, 0, 2);
    EXPECT_NEAR(GetEntityYaw(h), 3.14159265f / 2, 1e-5f);
    EXPECT_NEAR(GetEntityPitch(h), 0.0f, 1e-5f);
}

TEST_F(EntityTest, ZeroTurnsChangeNothingButAZeroGlobalTurnResets) {
    int32_t h = Make();
    TurnEntity(h, 30, 45, 10, 0);
    Entity* e = FindEntity(h);
    gfx::Vector3 z = e->axisZ, y = e->axisY;
    TurnEntity(h, 0, 0, 0, 0);
    ExpectVector(e->axisZ, z.x, z.y, z.z);
    ExpectVector(e->axisY, y.x, y.y, y.z);
    TurnEntityGlobal(h, 0, 0, 0, 0);
    ExpectVector(e->axisZ, 0, 0, 1);
    ExpectVector(e->axisY, 0, 1, 0);
    ExpectVector(e->axisX, 1, 0, 0);
    // Pitching 90 degrees about world x tips forward (0, 0, 1) down onto -y: rotations
    // are clockwise looking along the axis toward the origin.
    TurnEntityGlobal(h, 90, 0, 0, 0);
    ExpectVector(e->axisZ, 0, -1, 0);
    ExpectVector(e->axisY, 0, 0, 1);
    UpdateEntity(h);
    EXPECT_NEAR(GetEntityPitch(h), 3.14159265f / 2, 1e-5f);
    // Roll about forward, returned in 0 .. 2 pi.
    TurnEntityGlobal(h, 0, 0, 0, 0);
    TurnEntity(h, 0, 0, -90, 0);
    UpdateEntity(h);
    EXPECT_NEAR(GetEntityRoll(h), 3 * 3.14159265f / 2, 1e-5f);
}

TEST_F(EntityTest, UpdateReorthonormalisesAndBuildsTheTranslationRow) {
    int32_t h = Make();
    Entity* e = FindEntity(h);
    e->axisZ = {0, 0, 2};
    e->axisY = {0, 1, 0.5f};  // not at right angles to forward
    SetEntityPosition(h, 4, 5, 6);
    UpdateEntity(h);
    float m[16];
    GetEntityMatrix(h, m);
    const float expected[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 4, 5, 6, 1};
    for (int i = 0; i < 16; ++i) EXPECT_NEAR(m[i], expected[i], 1e-6f) << i;
    // SetEntityMatrix takes the axes from the rows; position stays, so the next update
    // puts the position back as the translation row.
    const float turned[16] = {0, 0, -1, 0, 0, 1, 0, 0, 1, 0, 0, 0, 9, 9, 9, 1};
    SetEntityMatrix(h, turned);
    EXPECT_EQ(GetEntityX(h, 1), 9.0f);
    UpdateEntity(h);
    EXPECT_EQ(GetEntityX(h, 1), 4.0f);
    ExpectVector(e->axisZ, 1, 0, 0);
    ExpectVector(e->axisX, 0, 0, -1);
}

TEST_F(EntityTest, ChildFollowsItsParent) {
    int32_t parent = Make();
    SetEntityPosition(parent, 10, 0, 0);
    int32_t child = Make(parent);
    SetEntityPosition(child, 1, 0, 0);
    UpdateEntity(parent);
    UpdateEntity(child);
    EXPECT_FLOAT_EQ(GetEntityX(child, 1), 11.0f);
    EXPECT_FLOAT_EQ(GetEntityX(child, 0), 1.0f);
    // A parent turned by 90 degrees of yaw carries the child's offset onto -z.
    TurnEntity(parent, 0, 90, 0, 0);
    UpdateEntity(parent);
    UpdateEntity(child);
    EXPECT_NEAR(GetEntityX(child, 1), 10.0f, 1e-5f);
    EXPECT_NEAR(GetEntityZ(child, 1), -1.0f, 1e-5f);
    // Freeing the parent leaves the child unparented, not pointing at freed memory.
    FreeEntity(parent);
    UpdateEntity(child);
    EXPECT_FLOAT_EQ(GetEntityX(child, 1), 1.0f);
}

TEST_F(EntityTest, CollisionAndNearnessAreStrict) {
    int32_t a = Make(), b = Make();
    SetEntityRadius(a, 1);
    SetEntityRadius(b, 1);
    SetEntityPosition(b, 2, 0, 0);
    EXPECT_FALSE(EntitiesCollide(a, b));
    SetEntityPosition(b, 1.999f, 0, 0);
    EXPECT_TRUE(EntitiesCollide(a, b));
    EXPECT_FALSE(EntityNearPoint(0, 3, 0, 2, a));
    EXPECT_TRUE(EntityNearPoint(0, 2.9f, 0, 2, a));
    // Only the local positions count, not the world matrix.
    UpdateEntity(b);
    TranslateEntity(b, 5, 0, 0);
    EXPECT_FALSE(EntitiesCollide(a, b));
}

TEST_F(EntityTest, NamesMotionAndVisibility) {
    int32_t h = Make();
    EXPECT_STREQ(GetEntityName(h).Text(), "Cube");
    SetEntityName(h, "Box");
    EXPECT_STREQ(GetEntityName(h).Text(), "Box");
    Entity* e = FindEntity(h);
    EXPECT_EQ(e->visible, 1);
    HideEntity(h);
    EXPECT_EQ(e->visible, 0);
    ShowEntity(h);
    EXPECT_EQ(e->visible, 1);
    SetEntityPosition(h, 1, 1, 1);
    MoveEntity(h, 0, 0, 2);
    e->RecordMotion();
    Vector3 m;
    GetEntityMotion(h, &m);
    ExpectVector(m, 0, 0, 2);
    PointEntity(h, 5, 6, 7);
    EXPECT_EQ(e->pointPending, 1);
    UpdateEntity(h);
    EXPECT_EQ(e->pointPending, 0);
    EXPECT_EQ(IsEntityInView(h), 0);
}

}  // namespace
