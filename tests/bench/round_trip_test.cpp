// The benchmarking road end to end: mutate the example genome, simulate reads
// from the mutated copy, place each read where its truth says on the original
// genome, and let check_single confirm through the genome map that every read
// is correct.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "bench/checker_foundations.h"
#include "common/string_utils.h"
#include "support/test_support.h"

using test_support::run_kelvora;
using test_support::temp_dir;

TEST(BenchmarkRoundTrip, SimulatedTruthSurvivesMutationMapAndChecker) {
    temp_dir dir;
    // The checker counts a read as mapped only on a reference whose name begins with "c".
    std::string lambda = test_support::read_file(std::string(KELVORA_SOURCE_DIR) + "/examples/lambda.fa");
    const std::string genome = dir.file("lambda.fa");
    test_support::write_file(genome, ">chrLambda" + lambda.substr(lambda.find('\n')));
    const std::string mut = dir.file("mut");
    ASSERT_EQ(run_kelvora({"random_genome", genome, "1", "0.5", "1", mut}).status, 0);
    auto reads = run_kelvora({"single_reads", mut + ".fa", "100", "400", "2", "0"});
    ASSERT_EQ(reads.status, 0);

    coordinate_map map;
    std::ifstream map_file(mut + ".fa.map", std::ios::binary);
    testing::internal::CaptureStderr();
    ASSERT_TRUE(load_coordinate_map(map_file, map, false));
    testing::internal::GetCapturedStderr();
    ASSERT_EQ(map.size(), 1u);
    const std::vector<uint32_t>& values = map.begin()->second;
    // Original position of each mutated position that has one.
    std::vector<uint32_t> original(values.size() * 2 + 2, 0);
    for (size_t i = 0; i < values.size(); ++i)
        if (values[i] != 0 && values[i] < original.size()) original[values[i]] = static_cast<uint32_t>(i + 1);

    std::istringstream fq(reads.out);
    std::string name, seq, plus, qual, sam;
    int placed = 0;
    while (std::getline(fq, name) && std::getline(fq, seq) && std::getline(fq, plus) && std::getline(fq, qual)) {
        std::vector<std::string> fields = split(name.substr(1), ';');
        ASSERT_EQ(fields.size(), 4u) << name;
        std::string chrom = fields[1].substr(0, fields[1].rfind(':'));
        uint32_t pos = strTo<unsigned int>(fields[1].substr(fields[1].rfind(':') + 1));
        uint32_t at = pos < original.size() ? original[pos] : 0;
        if (at == 0) continue;  // the read starts on an inserted base: no original position
        sam += name.substr(1) + "\t" + (fields[3] == "1" ? "16" : "0") + "\t" + chrom + "\t" + std::to_string(at) +
               "\t60\t100M\t*\t0\t0\t" + seq + "\t" + qual + "\n";
        ++placed;
    }
    ASSERT_GT(placed, 300);
    test_support::write_file(dir.file("reads.sam"), sam);
    auto check = run_kelvora({"check_single", mut + ".fa.map", dir.file("reads.sam"), "0", std::to_string(placed),
                              "0", dir.file("check")});
    ASSERT_EQ(check.status, 0) << check.err;
    const std::string all = std::to_string(placed) + " (100.0%)";
    EXPECT_NE(check.out.find("Total reads mapped:   " + all), std::string::npos) << check.out;
    EXPECT_NE(check.out.find("Total reads correct:  " + all), std::string::npos) << check.out;
    EXPECT_EQ(test_support::read_file(dir.file("check_wrong.sam")), "");
}
