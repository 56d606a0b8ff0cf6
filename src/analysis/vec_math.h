// The small single-precision 3D library of the space view: vectors, a
// column-major 4 x 4 matrix, perspective and look-at, rotations about X and
// Z, projection to window pixels, and the camera that bundles the space
// view's points with its two matrices. Pure computations, no failures.
#pragma once

#include <vector>

struct Vec2f {
  float x = 0, y = 0;
  float& operator[](int i) { return i == 0 ? x : y; }
  float operator[](int i) const { return i == 0 ? x : y; }
};

struct Vec3f {
  float x = 0, y = 0, z = 0;
  float& operator[](int i) { return i == 0 ? x : i == 1 ? y : z; }
  float operator[](int i) const { return i == 0 ? x : i == 1 ? y : z; }
};

struct Vec4f {
  float x = 0, y = 0, z = 0, w = 0;
  float& operator[](int i) { return i == 0 ? x : i == 1 ? y : i == 2 ? z : w; }
  float operator[](int i) const { return i == 0 ? x : i == 1 ? y : i == 2 ? z : w; }
};

// Storage index 4c + r holds row r, column c; points are column vectors
// multiplied on the right (M . v); a translation sits in 12, 13, 14.
struct Mat4 {
  float m[16] = {};
  // Column i: the four floats at 4i .. 4i + 3.
  float* operator[](int i) { return m + 4 * i; }
  const float* operator[](int i) const { return m + 4 * i; }
  Mat4& operator*=(const Mat4& b);
  void RotateX(float angle);  // this := this . RotationX(angle)
  void RotateZ(float angle);
};

Vec3f Cross(const Vec3f& a, const Vec3f& b);
float Dot(const Vec3f& a, const Vec3f& b);
float Length(const Vec3f& a);
// No guard: a zero vector gives non-finite components.
void Normalize(Vec3f& a);
Vec3f operator-(const Vec3f& a, const Vec3f& b);

Mat4 Perspective(float fovY, float aspect, float nearZ, float farZ);
Mat4 LookAt(const Vec3f& eye, const Vec3f& target, const Vec3f& up);
Mat4 RotationX(float angle);
Mat4 RotationZ(float angle);
Mat4 operator*(const Mat4& a, const Mat4& b);
Vec4f operator*(const Mat4& m, const Vec4f& v);

// False, leaving out untouched, when the point lies on or behind the eye's
// plane (W <= 0); no vertical flip.
bool ProjectToScreen(const Vec3f& p, const Mat4& m, float width, float height, Vec2f& out);

class CCamera {
 public:
  CCamera();
  void RotateX(float angle) { view.RotateX(angle); }
  void RotateZ(float angle) { view.RotateZ(angle); }

  std::vector<Vec3f> points;  // the explorer's nodes by visit number
  Mat4 projection;
  Mat4 view;
};
