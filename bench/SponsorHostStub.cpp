// A sponsor host for the start-up benchmark: serves the switch file, turned off, on 127.0.0.1
// after a fixed delay. Prints its port, then serves until it is killed.
//
//   sponsor_host_stub DELAY_MS
#include <chrono>
#include <iostream>
#include <string>
#include <thread>

#include <httplib.h>

int main(int argc, char** argv) {
    if (argc != 2) {
        std::cerr << "usage: " << argv[0] << " DELAY_MS\n";
        return 2;
    }
    const std::chrono::milliseconds delay(std::stoi(argv[1]));
    httplib::Server server;
    server.Get("/softver.txt", [delay](const httplib::Request&, httplib::Response& response) {
        std::this_thread::sleep_for(delay);
        response.set_content("QZFalse#", "text/plain");
    });
    const int port = server.bind_to_any_port("127.0.0.1");
    if (port <= 0) return 1;
    std::cout << port << std::endl;
    return server.listen_after_bind() ? 0 : 1;
}
