// A small game movie for the kick game tests: a ball (an octahedron) whose path
// is a kind-4 spline through `points` points from the kicker's foot toward the
// goal, seen from the front (identity view rotation) over a 640 x 480 view.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "motion/curve.h"
#include "movie/movie_file.h"

namespace gametest {

inline movie::Movie ball_movie(int points = 4) {
  movie::Movie m;
  m.name = "kick";
  movie::Item ball;
  // An octahedron of radius 30, so it shows whichever way the path turns it.
  std::vector<float> model{1, 0, 8, 0};
  const float r = 30;
  for (int sx : {-1, 1})
    for (int sy : {-1, 1})
      for (int sz : {-1, 1}) {
        // A triangle record: the three corners, their normals, their texture coordinates.
        const float v[3][3] = {{sx * r, 0, 0}, {0, sy * r, 0}, {0, 0, sz * r}};
        for (const auto& p : v) model.insert(model.end(), {p[0], p[1], p[2]});
        for (const auto& p : v) model.insert(model.end(), {p[0] / r, p[1] / r, p[2] / r});
        model.insert(model.end(), 6, 0.0f);
      }
  ball.model = std::make_shared<std::vector<float>>(model);
  std::vector<float> path;
  for (int i = 0; i < points; ++i) path.insert(path.end(), {float(5 * i), float(-120 + 60 * i), float(-15 * i)});
  ball.curve.assign(size_t(motion::kCurveFloats), 0.0f);
  motion::fit_spline(path, points, ball.curve);
  ball.curve.resize(size_t(4 * points + 10));
  ball.record[0] = ball.record[4] = ball.record[8] = 1;
  ball.record[movie::kRecordScale] = 1;
  ball.record[movie::kRecordPixelUnit] = 3.14f;  // model units per pixel at scale 1, 640 wide
  ball.record[movie::kRecordWidth] = 640;
  ball.record[movie::kRecordHeight] = 480;
  ball.record[movie::kRecordModelSize] = 60;
  ball.record[movie::kRecordColour] = 0.9f;
  ball.record[movie::kRecordColour + 1] = 0.9f;
  ball.record[movie::kRecordColour + 2] = 0.9f;
  ball.frame_count = 12;
  ball.start_frame = 1;
  ball.model_name = "ball";
  ball.motion_name = "kick";
  m.items = {ball};
  m.has_light = true;
  return m;
}

}  // namespace gametest
