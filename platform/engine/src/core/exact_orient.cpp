#include "core/exact_orient.h"

#include <cmath>
#include <limits>

namespace mgs {
namespace {

// Expansion arithmetic: a number is a sum of doubles (its components) that
// do not overlap, smallest first, so the sign of the largest component is
// the sign of the sum. Sums and products of components are split exactly
// into a rounded value and its rounding error.

void two_sum(double a, double b, double& sum, double& error) {
  sum = a + b;
  const double bv = sum - a;
  const double av = sum - bv;
  error = (a - av) + (b - bv);
}

void two_product(double a, double b, double& product, double& error) {
  product = a * b;
  error = std::fma(a, b, -product);
}

// e := e + b, dropping zero components. Returns the new length.
int grow(double* e, int n, double b) {
  double q = b;
  int m = 0;
  for (int i = 0; i < n; ++i) {
    double sum = 0, error = 0;
    two_sum(q, e[i], sum, error);
    q = sum;
    if (error != 0) e[m++] = error;
  }
  if (q != 0) e[m++] = q;
  return m;
}

// h := e * b, dropping zero components; h holds 2n components. Returns the length.
int scale(const double* e, int n, double b, double* h) {
  int m = 0;
  for (int i = 0; i < n; ++i) {
    double product = 0, error = 0;
    two_product(e[i], b, product, error);
    m = grow(h, m, error);
    m = grow(h, m, product);
  }
  return m;
}

// An exact number of at most `capacity` components.
template <int capacity>
struct expansion {
  double c[capacity];
  int n = 0;
  void add(double x) { n = grow(c, n, x); }
  template <int other>
  void add(const expansion<other>& x) {
    for (int i = 0; i < x.n; ++i) add(x.c[i]);
  }
  void negate() {
    for (int i = 0; i < n; ++i) c[i] = -c[i];
  }
  int sign() const { return n == 0 ? 0 : (c[n - 1] > 0 ? 1 : -1); }
};

// x * y for expansions x and y.
template <int cx, int cy>
expansion<2 * cx * cy> multiply(const expansion<cx>& x, const expansion<cy>& y) {
  expansion<2 * cx * cy> out;
  for (int i = 0; i < y.n; ++i) {
    double part[2 * cx];
    const int m = scale(x.c, x.n, y.c[i], part);
    for (int k = 0; k < m; ++k) out.add(part[k]);
  }
  return out;
}

expansion<2> difference(double a, double b) {
  expansion<2> out;
  out.add(a);
  out.add(-b);
  return out;
}

int exact_orient3d(const double* a, const double* b, const double* c, const double* d) {
  expansion<2> u[3], v[3], w[3];
  for (int k = 0; k < 3; ++k) {
    u[k] = difference(b[k], a[k]);
    v[k] = difference(c[k], a[k]);
    w[k] = difference(d[k], a[k]);
  }
  // (u x v) . w, one component of the cross product at a time.
  expansion<3 * 64> total;
  for (int k = 0; k < 3; ++k) {
    const int i = (k + 1) % 3, j = (k + 2) % 3;
    expansion<16> cross;
    cross.add(multiply(u[i], v[j]));
    expansion<8> other = multiply(u[j], v[i]);
    other.negate();
    cross.add(other);
    total.add(multiply(cross, w[k]));
  }
  return total.sign();
}

}  // namespace

int orient3d(const double* a, const double* b, const double* c, const double* d) noexcept {
  const double ux = b[0] - a[0], uy = b[1] - a[1], uz = b[2] - a[2];
  const double vx = c[0] - a[0], vy = c[1] - a[1], vz = c[2] - a[2];
  const double wx = d[0] - a[0], wy = d[1] - a[1], wz = d[2] - a[2];
  const double det = (uy * vz - uz * vy) * wx + (uz * vx - ux * vz) * wy + (ux * vy - uy * vx) * wz;
  // A bound on the rounding error of det, from the magnitudes of its terms
  // (the differences themselves are rounded too, hence the generous factor).
  const double permanent = (std::fabs(uy * vz) + std::fabs(uz * vy)) * std::fabs(wx) +
                           (std::fabs(uz * vx) + std::fabs(ux * vz)) * std::fabs(wy) +
                           (std::fabs(ux * vy) + std::fabs(uy * vx)) * std::fabs(wz);
  const double bound = 16 * std::numeric_limits<double>::epsilon() * permanent;
  if (det > bound) return 1;
  if (-det > bound) return -1;
  return exact_orient3d(a, b, c, d);
}

}  // namespace mgs
