/*
 * Adapts transport::UdpServer to the Listener interface the core uses, forwarding each call to a
 * server held by reference, which must therefore outlive the adapter.
 */
#pragma once

#include "app/operator_settings.h"
#include "transport/udp_server.h"

namespace zorva::app {

// IdUDPServer1 as the integration core sees it.
class UdpListener final : public Listener {
public:
    explicit UdpListener(transport::UdpServer& server) : m_server(server) {}
    std::int32_t defaultPort() const override { return m_server.DefaultPort(); }
    void setDefaultPort(std::int32_t port) override { m_server.setDefaultPort(port); }
    bool active() const override { return m_server.Active(); }
    std::int32_t boundPort() const override {
        // Gives the first binding's port while active and 0 otherwise; at(0) throws
        // std::out_of_range if the active server has no bindings.
        return m_server.Active() ? m_server.Bindings().at(0).Port() : 0;
    }
    void setActive(bool active) override { m_server.setActive(active); }
    void setDeliveryHeld(bool held) override { m_server.setDeliveryHeld(held); }
    // A filter of everyone clears the server's check, so no per-datagram test runs. Otherwise the
    // lambda captures the filter by value, so its ranges stay fixed after this call.
    void setAllowedSenders(const SenderFilter& senders) override {
        if (senders.everyone())
            m_server.setSenderCheck({});
        else
            m_server.setSenderCheck(
                [senders](const std::string& address) { return senders.allows(address); });
    }
    void deliverReceivedBefore(std::chrono::steady_clock::time_point before) override {
        m_server.deliverReceivedBefore(before);
    }

private:
    transport::UdpServer& m_server;
};

} // namespace zorva::app
