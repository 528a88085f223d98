// vrk::system<T>: an active object that dispatches each event by its type to
// a member of T.
//
// T derives from vrk::system<T> and declares
//   using reactions = boost::mpl::list<E1, E2, ...>;
//   void react(const E1&); void react(const E2&); ...
// Dispatch tries the list in order and calls the react of the first type
// whose identity matches; an event of any other type is ignored.
//
// Threads: process() runs inside the object's strand on the thread that runs
// its I/O service (for the document, the user-interface thread). A react that
// runs a modal loop lets later deliveries to the same object run nested
// inside it on that thread.
#pragma once

#include <boost/mpl/begin_end.hpp>
#include <boost/mpl/deref.hpp>
#include <boost/mpl/list.hpp>
#include <boost/mpl/next.hpp>
#include <type_traits>

#include "framework/system_i.hpp"

namespace vrk {

template <class T>
class system : public system_i {
public:
    explicit system(boost::asio::io_service& service) : system_i(service) {}
    ~system() override = default;

    void process(event_ptr ev) override { dispatch(ev->dynamic_type(), ev); }

protected:
    /// Calls the react of the first entry of T::reactions whose identity is
    /// `id`; returns whether one matched.
    bool dispatch(boost::statechart::event_base::id_type id, const event_ptr& ev) {
        T& self = dynamic_cast<T&>(*this);  // throws std::bad_cast for a non-T
        using list = typename T::reactions;
        return step<typename boost::mpl::begin<list>::type,
                    typename boost::mpl::end<list>::type>::run(self, id, *ev);
    }

private:
    template <class It, class End, class = void>
    struct step {
        static bool run(T& self, boost::statechart::event_base::id_type id,
                        const boost::statechart::event_base& ev) {
            using E = typename boost::mpl::deref<It>::type;
            if (id == E::static_type()) {
                self.react(static_cast<const E&>(ev));
                return true;
            }
            return step<typename boost::mpl::next<It>::type, End>::run(self, id, ev);
        }
    };
    template <class It, class End>
    struct step<It, End, std::enable_if_t<std::is_same<It, End>::value>> {
        static bool run(T&, boost::statechart::event_base::id_type,
                        const boost::statechart::event_base&) {
            return false;
        }
    };
};

}  // namespace vrk
