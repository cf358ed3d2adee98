// Publish files: several movies, each over its own background, gathered into
// one ".pub" file that plays without the movie files it was made from, with a
// side-data file (".sd") beside it.
//
// Publish file (little-endian; words are 4-byte floats unless marked):
//   0   int16 0, int16 0, int16 version 2, int16 801, int16 background effect
//       (1 static, 2 fast rotating, 3 slow rotating), int16 game flag (1 game),
//       28 zero bytes
//   40  M                        movies, 1..100
//   44  M movie blocks:
//         B                      words that follow in this block
//         n, n words             the source movie file's path, zero-terminated
//                                and zero-filled, n = length / 4 + 1
//         N                      items, 1..100
//         N model references     index (from 0) of each item's model block
//         per item L, L words    the item's curve (L by its kind, at most 344)
//         N x 24                 item records
//         P                      polygon list length, 1..250
//         N x P, N x P           first and second polygon lists
//         N, N                   frame counts, start frames
//         [texture section]      as in a movie entry
//       model blocks, to the end of the file or a K below 1, at most 100:
//         K = 4 + 24 t, K words  a model array (word 2 = t triangles)
//
// Side-data file: entry i belongs to movie i: a copy of the movie's own
// side-data entry (sounds 9901, light 9902, keys 9904) followed by the
// sections 9903 (int count c, then c zero-terminated model paths without
// extension, one per item) and 9904 (the items' key lists again).
//
// The reader checks every count against the bytes left and the limits above
// before it allocates anything; the writer stores each distinct model array
// once (items share a block only when their whole arrays are equal).
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "base/status.h"
#include "movie/movie_file.h"

namespace publish {

inline constexpr int kVersion = 2;
inline constexpr int kStamp = 801;
inline constexpr size_t kHeaderBytes = 40;
// Movies of a publish file (entries of the publish list) and distinct models.
inline constexpr int kMaxMovies = 100;
inline constexpr int kMaxModels = 100;
// Words of the longest curve a movie holds (a projected spline of 83 points).
inline constexpr int kMaxCurveWords = 344;
// Side-data key of the model names.
inline constexpr int32_t kModelNamesKey = 9903;

// Background effect codes of the header.
inline constexpr int kEffectStatic = 1, kEffectFast = 2, kEffectSlow = 3;

// One movie of a publish file: where it came from and the movie itself (its
// items' models are the file's shared model blocks).
struct PublishedMovie {
  std::string source;            // the movie file's path as stored
  movie::Movie movie;
  std::vector<int> model_refs;   // per item: index of its model block
};

struct PublishFile {
  int effect = kEffectStatic;
  int game = 0;                  // 1: built as game
  std::vector<PublishedMovie> movies;
  std::vector<std::shared_ptr<const std::vector<float>>> models;
};

// Whether the 40-byte header says the layout this reader knows (offsets 0 and 2
// zero, version 2); a file too short for the header is not.
bool version_matches(std::span<const uint8_t> pub);

// Reads a publish file and, when given, its side-data file. Any count that does
// not fit the bytes left or the limits is a failure naming the byte.
base::Result<PublishFile> parse_publish(std::span<const uint8_t> pub, std::optional<std::span<const uint8_t>> sd,
                                        const std::string& name = {});

// A movie to publish: its source path, the movie as read (with side data) and
// its own side-data entry's bytes (empty: the entry is made empty).
struct SourceMovie {
  std::string source;
  movie::Movie movie;
  std::vector<uint8_t> side_entry;
};

// The two files' bytes.
struct PublishBytes {
  std::vector<uint8_t> pub;
  std::vector<uint8_t> sd;
  int models = 0;  // distinct model blocks written
};

// Lays out a publish file from movies in show order; refused when there are no
// movies or more than 100, more than 100 distinct models, a path over 255
// characters or a movie that cannot be written.
base::Result<PublishBytes> publish_bytes(const std::vector<SourceMovie>& movies, int effect, int game);

// An entry of the publish list: a movie file and the number (1-based) of a movie in it.
struct ListEntry {
  std::string movie_file;
  int entry = 1;
  bool operator==(const ListEntry&) const = default;
};

// Reads every listed movie with its side data and writes `target` (.pub) and its
// side-data file through temporaries beside them, renamed into place only when
// both are complete; on failure neither file is changed and no temporary stays.
base::Status write_publish(const std::string& target, const std::vector<ListEntry>& list, int effect, int game);

// The publish file's path for a typed name: the first movie file's folder, the
// name and ".pub". Empty when the name is empty, holds a separator or "..", or
// the path would pass 255 characters.
std::string publish_path(const std::string& first_movie_file, const std::string& name);

// The side-data file and the web page of a publish file (the file-name part's
// extension changed).
std::string side_file_for(const std::string& pub);
std::string page_file_for(const std::string& pub);

}  // namespace publish
