// The space view's vectors, matrices and camera.
#include <gtest/gtest.h>

#include <cmath>

#include "analysis/vec_math.h"

namespace {

TEST(VecMath, ElementIndicesAndBasicOperations) {
  Vec4f v{1, 2, 3, 4};
  EXPECT_EQ(v[0] + v[1] + v[2] + v[3], 10);
  Vec3f a{1, 0, 0}, b{0, 1, 0};
  const Vec3f c = Cross(a, b);
  EXPECT_EQ(c.z, 1);
  EXPECT_EQ(Dot(a, b), 0);
  Vec3f d{3, 4, 0};
  EXPECT_FLOAT_EQ(Length(d), 5);
  Normalize(d);
  EXPECT_FLOAT_EQ(d.x, 0.6f);
  Vec3f zero;
  Normalize(zero);
  EXPECT_FALSE(std::isfinite(zero.x));
  // Mat4 is column-major: column 3 holds the translation.
  Mat4 t;
  t.m[0] = t.m[5] = t.m[10] = t.m[15] = 1;
  t[3][0] = 7;
  EXPECT_EQ(t.m[12], 7);
  const Vec4f moved = t * Vec4f{1, 1, 1, 1};
  EXPECT_EQ(moved.x, 8);
}

TEST(VecMath, CameraAsConstructed) {
  CCamera cam;
  EXPECT_NEAR(cam.projection.m[0], 1.8106600f, 1e-5);
  EXPECT_NEAR(cam.projection.m[5], 2.4142134f, 1e-5);
  EXPECT_NEAR(cam.projection.m[10], -1.0020020f, 1e-6);
  EXPECT_NEAR(cam.projection.m[14], -2.0020020f, 1e-6);
  EXPECT_EQ(cam.projection.m[11], -1);
  EXPECT_EQ(cam.projection.m[15], 0);
  EXPECT_TRUE(cam.points.empty());
  // The origin lands at the middle of the target rectangle.
  Vec2f out;
  ASSERT_TRUE(ProjectToScreen({0, 0, 0}, cam.projection * cam.view, 800, 600, out));
  EXPECT_NEAR(out.x, 400, 1e-3);
  EXPECT_NEAR(out.y, 300, 1e-3);
  // A larger y lands lower: no vertical flip.
  ASSERT_TRUE(ProjectToScreen({0, 100, 0}, cam.projection * cam.view, 800, 600, out));
  EXPECT_GT(out.y, 300);
}

TEST(VecMath, PointsOnOrBehindTheEyeAreNotProjected) {
  const CCamera cam;
  const Mat4 m = cam.projection * cam.view;
  for (float z : {800.0f, 900.0f}) {  // W = -z in eye space: 0 at the eye, negative behind
    Vec2f out{-5, -6};
    EXPECT_FALSE(ProjectToScreen({0, 0, z}, m, 800, 600, out)) << z;
    EXPECT_EQ(out.x, -5);
    EXPECT_EQ(out.y, -6);
  }
}

TEST(VecMath, RotationsAreUndoneAndApplyOnTheRight) {
  CCamera cam;
  const Mat4 before = cam.view;
  cam.RotateX(0.7f);
  cam.RotateX(-0.7f);
  cam.RotateZ(1.1f);
  cam.RotateZ(-1.1f);
  for (int i = 0; i < 16; ++i) EXPECT_NEAR(cam.view.m[i], before.m[i], 1e-4) << i;
  Mat4 r = RotationZ(0.3f);
  const Mat4 expected = before * r;
  cam.RotateZ(0.3f);
  for (int i = 0; i < 16; ++i) EXPECT_FLOAT_EQ(cam.view.m[i], expected.m[i]) << i;
  // RotationX layout: 5 = c, 6 = s, 9 = -s, 10 = c.
  const Mat4 x = RotationX(0.5f);
  EXPECT_FLOAT_EQ(x.m[6], std::sin(0.5f));
  EXPECT_FLOAT_EQ(x.m[9], -std::sin(0.5f));
  EXPECT_FLOAT_EQ(r.m[4], -std::sin(0.3f));
}

}  // namespace
