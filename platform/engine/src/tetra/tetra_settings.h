// The tetrahedral mesher's parameters as one run reads them.
#ifndef MGS_TETRA_TETRA_SETTINGS_H
#define MGS_TETRA_TETRA_SETTINGS_H

struct meshgems_tetra_session_t_;

namespace mgs {
namespace tetra {

struct settings {
  int verbosity;
  double min_size, max_size, gradation;
  double ratio, dihedral;  // quality goals: radius-edge ratio, smallest dihedral angle (degrees)
  int optimisation_level;
  bool main_only;
  bool keep_boundary;
  bool verify;  // prove each result before it is taken
  bool sizing() const { return min_size > 0 || max_size > 0; }
};

settings read_settings(const meshgems_tetra_session_t_& session);

}  // namespace tetra
}  // namespace mgs

#endif
