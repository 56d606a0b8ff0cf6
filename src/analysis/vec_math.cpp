/*
 * Implements the space view's vector and matrix maths on column-major 4 x 4 matrices. Products
 * compose right to left, so in a · b the point meets b first. The camera starts with a perspective
 * matrix and a view placing the eye at z = 800, looking down -Z. Its rotations multiply on the
 * right of the view.
 */
#include "analysis/vec_math.h"

#include <cmath>

// Roots and angles are evaluated in double and rounded to float.

Vec3f Cross(const Vec3f& a, const Vec3f& b) {
  // A right-handed cross product: the x axis crossed with the y axis gives the z axis.
  return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}

float Dot(const Vec3f& a, const Vec3f& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }

float Length(const Vec3f& a) {
  return static_cast<float>(std::sqrt(static_cast<double>(a.x * a.x + a.y * a.y + a.z * a.z)));
}

void Normalize(Vec3f& a) {
  const float k = 1.0f / Length(a);
  a.x *= k;
  a.y *= k;
  a.z *= k;
}

Vec3f operator-(const Vec3f& a, const Vec3f& b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }

Mat4 Perspective(float fovY, float aspect, float nearZ, float farZ) {
  // f is the cotangent of half the field of view.
  const float f = static_cast<float>(1.0 / std::tan(static_cast<double>(fovY / 2)));
  Mat4 r;
  r.m[0] = f / aspect;
  r.m[5] = f;
  // Together with m[14], this maps view z = -near to -1 and z = -far to +1 after division by w.
  // m[11] = -1 makes w equal -z.
  r.m[10] = (nearZ + farZ) / (nearZ - farZ);
  r.m[11] = -1;
  r.m[14] = 2 * farZ * nearZ / (nearZ - farZ);
  return r;
}

Mat4 LookAt(const Vec3f& eye, const Vec3f& target, const Vec3f& up) {
  // f points from the target to the eye, so the camera looks along -f. With the constructor's
  // values, f = (0,0,1), s = (1,0,0) and u = (0,1,0).
  Vec3f f = eye - target;
  Normalize(f);
  Vec3f s = Cross(up, f);
  Normalize(s);
  const Vec3f u = Cross(f, s);
  Mat4 r;
  // s, u and f form the rows of the rotation. The negated dots move the eye to the origin; for the
  // default eye, m[14] = -800.
  r.m[0] = s.x, r.m[4] = s.y, r.m[8] = s.z, r.m[12] = -Dot(s, eye);
  r.m[1] = u.x, r.m[5] = u.y, r.m[9] = u.z, r.m[13] = -Dot(u, eye);
  r.m[2] = f.x, r.m[6] = f.y, r.m[10] = f.z, r.m[14] = -Dot(f, eye);
  r.m[15] = 1;
  return r;
}

Mat4 RotationX(float angle) {
  const float c = static_cast<float>(std::cos(static_cast<double>(angle)));
  const float s = static_cast<float>(std::sin(static_cast<double>(angle)));
  Mat4 r;
  // Stored column-major, this maps y to c·y - s·z and z to s·y + c·z.
  r.m[0] = 1, r.m[5] = c, r.m[6] = s, r.m[9] = -s, r.m[10] = c, r.m[15] = 1;
  return r;
}

Mat4 RotationZ(float angle) {
  const float c = static_cast<float>(std::cos(static_cast<double>(angle)));
  const float s = static_cast<float>(std::sin(static_cast<double>(angle)));
  Mat4 r;
  r.m[0] = c, r.m[1] = s, r.m[4] = -s, r.m[5] = c, r.m[10] = 1, r.m[15] = 1;
  return r;
}

Mat4 operator*(const Mat4& a, const Mat4& b) {
  Mat4 r;
  for (int c = 0; c < 4; ++c)
    for (int row = 0; row < 4; ++row) {
      float sum = 0;
      // Element (row, c) is the dot product of a's row with b's column c.
      for (int k = 0; k < 4; ++k) sum += a.m[4 * k + row] * b.m[4 * c + k];
      r.m[4 * c + row] = sum;
    }
  return r;
}

Vec4f operator*(const Mat4& m, const Vec4f& v) {
  Vec4f r;
  for (int row = 0; row < 4; ++row) {
    float sum = 0;
    for (int c = 0; c < 4; ++c) sum += m.m[4 * c + row] * v[c];
    r[row] = sum;
  }
  return r;
}

// Multiplies on the right, so a rotation added later applies to points before the existing view
// transform.
Mat4& Mat4::operator*=(const Mat4& b) { return *this = *this * b; }
void Mat4::RotateX(float angle) { *this *= ::RotationX(angle); }
void Mat4::RotateZ(float angle) { *this *= ::RotationZ(angle); }

bool ProjectToScreen(const Vec3f& p, const Mat4& m, float width, float height, Vec2f& out) {
  const float x = m.m[0] * p.x + m.m[4] * p.y + m.m[8] * p.z + m.m[12];
  const float y = m.m[1] * p.x + m.m[5] * p.y + m.m[9] * p.z + m.m[13];
  const float w = m.m[3] * p.x + m.m[7] * p.y + m.m[11] * p.z + m.m[15];
  // For the perspective above, w is the point's negated view z, so this rejects points at or
  // behind the eye.
  if (w <= 0) return false;
  // NDC -1 maps to pixel 0 and +1 to the full width; x/w = 0 lands at width/2.
  out.x = (x / w + 1) * width * 0.5f;
  out.y = (y / w + 1) * height * 0.5f;
  return true;
}

CCamera::CCamera()
    : projection(Perspective(2 * 0.39269909262657166f, 1.3333334f, 1, 1000)),
      view(LookAt({0, 0, 800}, {0, 0, -1000}, {0, 1, 0})) {}
