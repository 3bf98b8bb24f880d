#pragma once
// IndexableSkipList: the ordered index of a box, from key to value.
//
// A skip list of at most 12 levels with a promotion chance of one half per level. Every link
// also carries a width: the number of level-0 steps from the node's predecessor on that level
// (the head counts as position 0) to the node, so the widths crossed while walking to a node
// add up to its 1-based position in key order. Insert and delete keep every width exact.
//
// Contract:
//  - `Compare` is called as compare(a, b) and answers negative, zero or positive; it must be a
//    strict weak order consistent with equality of keys.
//  - Lookups (`get`, the node walk) do not allocate. Insert and delete take expected
//    logarithmic time.
//  - A node is one allocation holding its key, its value and exactly as many links and widths
//    as it has levels; only the head has all 12.
//  - The level draw uses a generator made for this index, seeded from the system's entropy
//    source; it is not cryptographic and needs not be.
//  - Not thread-safe: one thread at a time.

#include <algorithm>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <iterator>
#include <memory>
#include <new>
#include <optional>
#include <random>
#include <stdexcept>
#include <utility>

namespace tessel {

template <class K, class V, class Compare>
class IndexableSkipList {
 public:
  static constexpr int kMaxLevels = 12;

  // One entry of the list, with its links. The head is a node without key or value.
  class Node {
   public:
    const K& key() const noexcept { return key_; }
    const V& value() const noexcept { return value_; }
    V& value() noexcept { return value_; }
    // Number of levels this node is linked on (1 to 12).
    int levels() const noexcept { return levels_; }
    const Node* next(int level) const noexcept { return links()[level]; }
    std::size_t width(int level) const noexcept { return widths()[level]; }

   private:
    friend class IndexableSkipList;

    explicit Node(int levels) noexcept : levels_(static_cast<std::uint8_t>(levels)) {
      for (int l = 0; l < levels; ++l) {
        ::new (static_cast<void*>(links() + l)) Node*(nullptr);
        ::new (static_cast<void*>(widths() + l)) std::size_t(0);
      }
    }
    ~Node() {}

    static std::size_t allocationSize(int levels) noexcept {
      return sizeof(Node) + static_cast<std::size_t>(levels) * (sizeof(Node*) + sizeof(std::size_t));
    }

    // The links and widths live right behind the node, in the same allocation.
    Node** links() noexcept { return reinterpret_cast<Node**>(reinterpret_cast<unsigned char*>(this) + sizeof(Node)); }
    Node* const* links() const noexcept {
      return reinterpret_cast<Node* const*>(reinterpret_cast<const unsigned char*>(this) + sizeof(Node));
    }
    std::size_t* widths() noexcept { return reinterpret_cast<std::size_t*>(links() + levels_); }
    const std::size_t* widths() const noexcept { return reinterpret_cast<const std::size_t*>(links() + levels_); }
    Node*& link(int level) noexcept { return links()[level]; }
    std::size_t& widthRef(int level) noexcept { return widths()[level]; }

    // Unions leave key and value unconstructed in the head.
    union {
      K key_;
    };
    union {
      V value_;
    };
    std::uint8_t levels_;
  };

  // Walks the values in key order along level 0.
  class const_iterator {
   public:
    using iterator_category = std::forward_iterator_tag;
    using value_type = Node;
    using difference_type = std::ptrdiff_t;
    using pointer = const Node*;
    using reference = const Node&;

    const_iterator() = default;
    explicit const_iterator(const Node* node) : node_(node) {}
    reference operator*() const { return *node_; }
    pointer operator->() const { return node_; }
    const_iterator& operator++() {
      node_ = node_->next(0);
      return *this;
    }
    const_iterator operator++(int) {
      const_iterator old = *this;
      ++*this;
      return old;
    }
    bool operator==(const const_iterator& other) const = default;

   private:
    const Node* node_ = nullptr;
  };

  explicit IndexableSkipList(Compare compare) : compare_(std::move(compare)), head_(makeHead()), random_(seed()) {}
  ~IndexableSkipList() {
    clear();
    destroyHead(head_);
  }
  IndexableSkipList(const IndexableSkipList&) = delete;
  IndexableSkipList& operator=(const IndexableSkipList&) = delete;

  std::size_t length() const noexcept { return length_; }
  // Number of levels in use, 1 to 12.
  int height() const noexcept { return height_; }
  const Node& head() const noexcept { return *head_; }

  const_iterator begin() const noexcept { return const_iterator(head_->next(0)); }
  const_iterator end() const noexcept { return const_iterator(); }

  // The value stored under `key`, or nullptr. Does not allocate.
  const V* get(const K& key) const {
    const Node* node = _getNode(key);
    return node != nullptr ? &node->value_ : nullptr;
  }
  V* get(const K& key) {
    Node* node = const_cast<Node*>(std::as_const(*this)._getNode(key));
    return node != nullptr ? &node->value_ : nullptr;
  }

  // Stores `value` under `key`; returns the value it replaced, or nothing.
  std::optional<V> insert(K key, V value) {
    if (Node* existing = const_cast<Node*>(_getNode(key))) {
      std::optional<V> old(std::move(existing->value_));
      existing->value_ = std::move(value);
      return old;
    }

    int level = drawLevel();
    if (level >= height_) {
      level = height_;
      ++height_;
    }

    Node* node = makeNode(level + 1, std::move(key), std::move(value));
    const K& k = node->key_;
    Node* current = head_;
    for (int l = height_ - 1; l >= 0; --l) {
      for (Node* next = current->link(l); next != nullptr && compare_(k, next->key_) >= 0; next = current->link(l)) {
        current = next;
      }
      if (l > level) {
        if (Node* next = current->link(l)) ++next->widthRef(l);
      } else if (l == 0) {
        node->widthRef(0) = 1;
      } else {
        std::size_t sum = 0;
        for (Node* n = current->link(l - 1); n != nullptr && compare_(k, n->key_) >= 0; n = n->link(l - 1)) {
          sum += n->widthRef(l - 1);
        }
        for (int j = l; j <= level; ++j) node->widthRef(j) += sum;
        ++node->widthRef(l);
      }
      if (l <= level) {
        node->link(l) = current->link(l);
        current->link(l) = node;
      }
    }
    for (int l = 1; l <= level; ++l) {
      if (Node* next = node->link(l)) next->widthRef(l) -= node->widthRef(l) - 1;
    }
    ++length_;
    return std::nullopt;
  }

  // Removes `key`; returns the value it held, or nothing. (`delete` is a C++ keyword, hence the
  // trailing underscore.)
  std::optional<V> delete_(const K& key) {
    Node* node = const_cast<Node*>(_getNode(key));
    if (node == nullptr) return std::nullopt;

    const int top = node->levels() - 1;
    Node* current = head_;
    for (int l = height_ - 1; l >= 0; --l) {
      for (Node* next = current->link(l); next != nullptr && compare_(key, next->key_) > 0; next = current->link(l)) {
        current = next;
      }
      if (l > top) {
        if (Node* next = current->link(l)) --next->widthRef(l);
      } else {
        current->link(l) = node->link(l);
        if (Node* next = node->link(l)) next->widthRef(l) += node->widthRef(l) - 1;
      }
    }
    if (node->levels() == height_ && height_ > 1 && head_->link(height_ - 1) == nullptr) --height_;

    --length_;
    std::optional<V> removed(std::move(node->value_));
    destroyNode(node);
    return removed;
  }

  // Replaces the content with `count` entries that `next()` hands over one by one, as
  // std::pair<K, V>, in strictly ascending key order: the way a whole index is loaded at once.
  // Each node is linked behind the last node of each of its levels, so the build takes linear
  // time and the levels are drawn as `insert` draws them. Throws std::invalid_argument, leaving
  // the list empty, when the order is broken.
  template <class Next>
  void assignSorted(std::size_t count, Next&& next) {
    clear();
    Node* last[kMaxLevels];
    std::size_t lastPosition[kMaxLevels];
    for (int l = 0; l < kMaxLevels; ++l) {
      last[l] = head_;
      lastPosition[l] = 0;
    }
    for (std::size_t position = 1; position <= count; ++position) {
      auto [key, value] = next();
      if (position > 1 && compare_(last[0]->key_, key) >= 0) {
        clear();
        throw std::invalid_argument("assignSorted: keys are not in strictly ascending order");
      }
      const int level = std::min(drawLevel(), height_);
      if (level == height_) ++height_;
      Node* node = makeNode(level + 1, std::move(key), std::move(value));
      for (int l = 0; l <= level; ++l) {
        last[l]->link(l) = node;
        node->widthRef(l) = position - lastPosition[l];
        last[l] = node;
        lastPosition[l] = position;
      }
      ++length_;
    }
  }

  // Removes every entry; the height returns to 1.
  void clear() noexcept {
    Node* node = head_->link(0);
    while (node != nullptr) {
      Node* next = node->link(0);
      destroyNode(node);
      node = next;
    }
    for (int l = 0; l < kMaxLevels; ++l) {
      head_->link(l) = nullptr;
      head_->widthRef(l) = 0;
    }
    height_ = 1;
    length_ = 0;
  }

 private:
  const Node* _getNode(const K& key) const {
    const Node* current = head_;
    for (int l = height_ - 1; l >= 0; --l) {
      for (const Node* next = current->next(l); next != nullptr && compare_(key, next->key_) > 0; next = current->next(l)) {
        current = next;
      }
    }
    const Node* candidate = current->next(0);
    if (candidate != nullptr && compare_(key, candidate->key_) == 0) return candidate;
    return nullptr;
  }

  // Level 0, then one more level for each fair bit that comes up 0, up to level 11. The bit is
  // drawn before the limit is tested, so reaching level 11 costs one extra draw.
  int drawLevel() {
    int level = 0;
    while (true) {
      if (randomBit()) break;
      if (level == kMaxLevels - 1) break;
      ++level;
    }
    return level;
  }

  bool randomBit() {
    if (bitsLeft_ == 0) {
      bits_ = random_.next();
      bitsLeft_ = 64;
    }
    const bool bit = (bits_ & 1U) != 0;
    bits_ >>= 1;
    --bitsLeft_;
    return bit;
  }

  // splitmix64: small, fast and of good quality for drawing levels.
  class SplitMix64 {
   public:
    explicit SplitMix64(std::uint64_t seed) : state_(seed) {}
    std::uint64_t next() noexcept {
      std::uint64_t z = (state_ += 0x9e3779b97f4a7c15ULL);
      z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ULL;
      z = (z ^ (z >> 27)) * 0x94d049bb133111ebULL;
      return z ^ (z >> 31);
    }

   private:
    std::uint64_t state_;
  };

  static std::uint64_t seed() {
    std::random_device device;
    const std::uint64_t high = device();
    const std::uint64_t low = device();
    // A process-wide counter keeps lists made at the same moment apart where the entropy source
    // is weak.
    static std::atomic<std::uint64_t> counter{0};
    return (high << 32) ^ low ^ (counter.fetch_add(1, std::memory_order_relaxed) * 0x9e3779b97f4a7c15ULL);
  }

  static Node* makeHead() {
    void* memory = ::operator new(Node::allocationSize(kMaxLevels));
    return ::new (memory) Node(kMaxLevels);
  }
  static void destroyHead(Node* head) noexcept {
    head->~Node();
    ::operator delete(head);
  }

  static Node* makeNode(int levels, K&& key, V&& value) {
    void* memory = ::operator new(Node::allocationSize(levels));
    Node* node = ::new (memory) Node(levels);
    try {
      ::new (static_cast<void*>(std::addressof(node->key_))) K(std::move(key));
    } catch (...) {
      ::operator delete(memory);
      throw;
    }
    try {
      ::new (static_cast<void*>(std::addressof(node->value_))) V(std::move(value));
    } catch (...) {
      node->key_.~K();
      ::operator delete(memory);
      throw;
    }
    return node;
  }
  static void destroyNode(Node* node) noexcept {
    node->value_.~V();
    node->key_.~K();
    node->~Node();
    ::operator delete(node);
  }

  Compare compare_;
  Node* head_;
  int height_ = 1;
  std::size_t length_ = 0;
  SplitMix64 random_;
  std::uint64_t bits_ = 0;
  int bitsLeft_ = 0;
};

}  // namespace tessel
