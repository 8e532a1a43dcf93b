// What the TetGen wall and the TetGen worker program exchange: the job (the
// switch string and the input arrays) and the result (TetGen's failure code
// and the output arrays), in the wire format of worker/wire_format.h.
// Header-only, so that the worker program, which holds no engine code, uses
// the very same layout as the wall.
#ifndef MGS_TETRA_TETGEN_EXCHANGE_H
#define MGS_TETRA_TETGEN_EXCHANGE_H

#include "tetra/tetgen_wall.h"
#include "worker/wire_format.h"

#include <cstdint>
#include <string>

namespace mgs {
namespace tetra {

// The worker's file name, in the folder of worker programs.
constexpr const char* tetgen_worker_program = "tetgen-worker";

// Lines the worker prints itself, among TetGen's, while TetGen refines:
// "<prefix><number of tetrahedra checked so far>". The wall reads them as
// progress and passes them on to no one.
constexpr const char* refinement_progress_prefix = "#tetgen-worker refined ";

// One TetGen run as the worker receives it.
struct tetgen_request {
  std::string switches;  // exactly what tetrahedralize is given
  tetgen_job::mode kind = tetgen_job::mode::surface;
  bool use_sizes = false;
  bool insert_points = false;
  tetgen_input input;
};

// The request for a run of `job` on `in` with that switch string.
inline std::string encode_request(const std::string& switches, const tetgen_job& job,
                                  const tetgen_input& in) {
  wire::writer w;
  w.put_text(switches);
  w.put(static_cast<std::int32_t>(job.kind));
  w.put(static_cast<std::uint8_t>(job.use_sizes));
  w.put(static_cast<std::uint8_t>(job.insert_points));
  w.put_array(in.points);
  w.put_array(in.point_sizes);
  w.put_array(in.triangles);
  w.put_array(in.triangle_markers);
  w.put_array(in.segments);
  w.put_array(in.segment_markers);
  w.put_array(in.tetrahedra);
  w.put_array(in.tetrahedron_regions);
  w.put_array(in.extra_points);
  return w.take();
}

// Throws std::runtime_error on a short or garbled request.
inline tetgen_request decode_request(const std::string& bytes) {
  wire::reader rd(bytes);
  tetgen_request r;
  r.switches = rd.get_text();
  const auto kind = rd.get<std::int32_t>();
  if (kind < 0 || kind > static_cast<std::int32_t>(tetgen_job::mode::volume))
    throw std::runtime_error("unknown TetGen job kind");
  r.kind = static_cast<tetgen_job::mode>(kind);
  r.use_sizes = rd.get<std::uint8_t>() != 0;
  r.insert_points = rd.get<std::uint8_t>() != 0;
  tetgen_input& in = r.input;
  in.points = rd.get_array<double>();
  in.point_sizes = rd.get_array<double>();
  in.triangles = rd.get_array<int>();
  in.triangle_markers = rd.get_array<int>();
  in.segments = rd.get_array<int>();
  in.segment_markers = rd.get_array<int>();
  in.tetrahedra = rd.get_array<int>();
  in.tetrahedron_regions = rd.get_array<double>();
  in.extra_points = rd.get_array<double>();
  if (!rd.at_end()) throw std::runtime_error("TetGen job longer than its fields");
  return r;
}

// `failure` is 0 or TetGen's failure code; the arrays are meaningful only for 0.
inline std::string encode_reply(int failure, const tetgen_output& out) {
  wire::writer w;
  w.put(static_cast<std::int32_t>(failure));
  w.put_array(out.points);
  w.put_array(out.tetrahedra);
  w.put_array(out.tetrahedron_regions);
  w.put_array(out.triangles);
  w.put_array(out.triangle_markers);
  w.put_array(out.segments);
  w.put_array(out.segment_markers);
  return w.take();
}

// Returns the failure code. Throws std::runtime_error on a short or garbled reply.
inline int decode_reply(const std::string& bytes, tetgen_output& out) {
  wire::reader rd(bytes);
  const int failure = rd.get<std::int32_t>();
  out.points = rd.get_array<double>();
  out.tetrahedra = rd.get_array<int>();
  out.tetrahedron_regions = rd.get_array<double>();
  out.triangles = rd.get_array<int>();
  out.triangle_markers = rd.get_array<int>();
  out.segments = rd.get_array<int>();
  out.segment_markers = rd.get_array<int>();
  if (!rd.at_end()) throw std::runtime_error("TetGen result longer than its fields");
  return failure;
}

}  // namespace tetra
}  // namespace mgs

#endif
