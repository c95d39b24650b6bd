// seed_store PATH ITEMS POINTS_PER_ITEM: a store full of made-up history for the benchmarks.

#include <cstdlib>
#include <iostream>

#include "bench/service/SeedStore.h"

int main(int argc, char** argv) {
    if (argc != 4) {
        std::cerr << "用法: seed_store 路径 商品数 每个商品的价格点数\n";
        return 2;
    }
    const int items = std::atoi(argv[2]);
    const int points = std::atoi(argv[3]);
    if (items <= 0 || points <= 0) {
        std::cerr << "商品数和价格点数应为正整数\n";
        return 2;
    }
    prixolo::service::bench::SeedStore(argv[1], items, points);
    return 0;
}
