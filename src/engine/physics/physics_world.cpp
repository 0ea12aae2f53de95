// physics_world: the Bullet world behind PhysicsWorld, the collider and body
// components, trigger contacts and ray casts. See physics.h for the rules.
#include <algorithm>
#include <atomic>
#include <cmath>

#include "engine/heightmap.h"
#include "engine/log.h"
#include "engine/physics/physics_internal.h"
#include "engine/physics/ray_query.h"

namespace rw {

using namespace detail;

namespace {
// Keeps a Bullet world in line with the scene and carries the results back. Enabling a component
// only registers a slot; sync later builds or moves the Bullet objects, so a burst of scene edits
// is settled at once. Each step syncs, simulates, writes moving bodies back to their transforms,
// compares trigger overlaps with the previous step's and then calls the handlers. Ray casts also
// sync first, so they see edits made since the last step. Colliders are kept in id order, which
// fixes the order of compound children, updates and events.
std::atomic<uint64_t> g_next_collider_id{1};

PhysicsWorld* world_of(const Component& c) { return c.engine().service<PhysicsWorld>(); }

// The component stays enabled but without a slot. If a world is installed later, install_physics
// registers it then.
void warn_no_world(Engine& engine) {
  engine.warn_once("physics: collider or body enabled without a physics world (call rw::install_physics); skipped");
}

// Sizes and scales may be negative, as on a mirrored object, while Bullet's extents must not be.
Vec3 abs3(Vec3 v) { return {std::fabs(v.x), std::fabs(v.y), std::fabs(v.z)}; }
}  // namespace

// Gathers the object and its ancestors leaf first, then composes from the root down. With a parent
// at x = 10 scaled by 2 and a child at local x = 1, the child lands at x = 12.
WorldPose detail::world_pose(const GameObject& o) {
  const GameObject* chain[32];
  int n = 0;
  for (const GameObject* p = &o; p && n < 32; p = p->parent()) chain[n++] = p;
  WorldPose w;
  // The last gathered object still has a parent only if the walk stopped at 32 entries. The rest
  // of the chain then comes from that parent's own world pose.
  if (const GameObject* above = chain[n - 1]->parent()) {  // deeper than the chain: rare, slow path
    w.pos = above->transform().position();
    w.rot = above->transform().rotation();
    w.scale = above->transform().lossy_scale();
  }
  // Position must be worked out before rotation and scale, since it needs those of the parent,
  // which w still holds at that point.
  for (int i = n - 1; i >= 0; --i) {
    const Transform& t = chain[i]->transform();
    w.pos = w.pos + w.rot * scale(w.scale, t.local_position());
    w.rot = w.rot * t.local_rotation();
    w.scale = scale(w.scale, t.local_scale());
  }
  // Multiplying several rotations lets rounding drift the length away from 1. With a single object
  // there is no chain of products to correct.
  if (n > 1) w.rot = w.rot.normalized();
  return w;
}

namespace {
LocalBits bits_of(const Transform& t) { return {t.local_position(), t.local_rotation(), t.local_scale()}; }
}  // namespace

// Walks from the object to the root beside the remembered links and stops at the first difference
// in identity or local bits. The bound is tested before a link is read, and the final length test
// catches a chain that got shorter, as after unparenting.
bool detail::chain_unchanged(const ColliderSlot& s) {
  const ChainLink* links = s.chain_length <= ColliderSlot::kInlineChain ? s.chain : s.deep_chain.data();
  size_t i = 0;
  for (const GameObject* o = s.game_object; o; o = o->parent(), ++i) {
    if (i >= s.chain_length || links[i].object != o) return false;
    LocalBits now = bits_of(o->transform());
    if (std::memcmp(&now, &links[i].local, sizeof(LocalBits)) != 0) return false;
  }
  return i == s.chain_length;
}

// Compares identities with the old links before overwriting them, since links may point into
// deep_chain, which is cleared below. The first call for a slot returns true, because its
// remembered length is still 0.
bool detail::remember_chain(ColliderSlot& s) {
  const ChainLink* links = s.chain_length <= ColliderSlot::kInlineChain ? s.chain : s.deep_chain.data();
  size_t i = 0;
  bool same = true;
  for (const GameObject* o = &s.collider->game_object(); o && same; o = o->parent(), ++i)
    same = i < s.chain_length && links[i].object == o;
  same = same && i == s.chain_length;
  s.chain_checked_at = Transform::change_stamp();
  s.deep_chain.clear();
  for (const GameObject* o = &s.collider->game_object(); o; o = o->parent())
    s.deep_chain.push_back({o, bits_of(o->transform())});
  s.chain_length = s.deep_chain.size();
  // chain_length also tells readers which storage to use, so both must change together: 2 links
  // are copied inline, 4 stay in deep_chain.
  if (s.chain_length <= ColliderSlot::kInlineChain) {
    std::copy(s.deep_chain.begin(), s.deep_chain.end(), s.chain);
    s.deep_chain.clear();
  }
  return !same;
}

// --- components ---------------------------------------------------------------

Collider::Collider() : id_(g_next_collider_id.fetch_add(1)) {}

void Collider::on_enable() {
  if (auto* w = world_of(*this)) w->impl().add_collider(*this);
  else warn_no_world(engine());
}

void Collider::on_disable() {
  // The slot is null if the collider never joined a world, or if the world was destroyed first and
  // cleared it.
  if (!slot_) return;
  if (auto* w = world_of(*this)) w->impl().remove_collider(*this);
}

// An attached collider answers from its slot, as of the last resolve. One still waiting for a sync
// has no owner recorded yet, so the hierarchy is searched instead.
Rigidbody* Collider::attached_rigidbody() const {
  if (slot_ && slot_->attached) return slot_->owner ? slot_->owner->rb : nullptr;
  auto* w = world_of(*this);
  if (!w) return nullptr;
  BodySlot* b = w->impl().owner_for(*this);
  return b ? b->rb : nullptr;
}

void Rigidbody::on_enable() {
  if (auto* w = world_of(*this)) w->impl().add_body(*this);
  else warn_no_world(engine());
}

void Rigidbody::on_disable() {
  if (!slot_) return;
  if (auto* w = world_of(*this)) w->impl().remove_body(*this);
}

// The early return spares a rebuild when nothing changes. kinematic_ is set before apply_kinematic
// runs, so take_body_out does not copy Bullet's velocities over the ones just cleared. A body
// outside the world takes the new mode at its next rebuild.
void Rigidbody::set_kinematic(bool kinematic) {
  if (kinematic_ == kinematic) return;
  kinematic_ = kinematic;
  if (kinematic) velocity_ = angular_velocity_ = {};
  if (slot_ && slot_->in_world)
    if (auto* w = world_of(*this)) w->impl().apply_kinematic(*slot_);
}

// While the body is in the world Bullet holds the live value. Outside it the cached one counts:
// take_body_out fills the cache and rebuild_body hands it back to Bullet.
Vec3 Rigidbody::velocity() const {
  if (kinematic_) return {};
  if (slot_ && slot_->in_world) return from_bt(slot_->body->getLinearVelocity());
  return velocity_;
}

void Rigidbody::set_velocity(Vec3 v) {
  if (kinematic_) return;
  velocity_ = v;
  if (slot_ && slot_->in_world) {
    slot_->body->setLinearVelocity(to_bt(v));
    // Bullet does not integrate a sleeping body, so without waking it the new velocity would have
    // no effect.
    slot_->body->activate(true);
  }
}

Vec3 Rigidbody::angular_velocity() const {
  if (kinematic_) return {};
  if (slot_ && slot_->in_world) return from_bt(slot_->body->getAngularVelocity());
  return angular_velocity_;
}

void Rigidbody::set_angular_velocity(Vec3 w) {
  if (kinematic_) return;
  angular_velocity_ = w;
  if (slot_ && slot_->in_world) {
    slot_->body->setAngularVelocity(to_bt(w));
    slot_->body->activate(true);
  }
}

// Bullet adds forces up until a step uses and clears them, so a lasting push needs a call before
// each step.
void Rigidbody::add_force(Vec3 f) {
  if (kinematic_ || !slot_) return;
  slot_->body->applyCentralForce(to_bt(f));
  slot_->body->activate(true);
}

// --- the world -------------------------------------------------------------------

WorldImpl::WorldImpl(Engine& e) : engine(e) {
  world.setGravity(btVector3(0, -9.81f, 0));
  // Statics are parked asleep and re-bounded only when sync sees them move,
  // so Bullet need not recompute every static bounding box every step.
  world.setForceUpdateAllAabbs(false);
}

// Vehicles go before the bodies they are built on. Objects must leave the Bullet world here
// because the slot lists are members declared after it and so are destroyed before it. Clearing
// slot_ lets a component disabled later return at once.
WorldImpl::~WorldImpl() {
  for (auto& v : vehicles) {
    destroy_vehicle(*v);
    v->vc->slot_ = nullptr;
  }
  for (auto& c : colliders) {
    if (c->object) world.removeCollisionObject(c->object.get());
    c->collider->slot_ = nullptr;
  }
  for (auto& b : bodies) {
    if (b->in_world) world.removeRigidBody(b->body.get());
    b->rb->slot_ = nullptr;
  }
}

// Binary search for the first slot whose id is not below the given one. With ids 3, 7 and 9, id 7
// gives 1, and the unknown id 8 gives 2, the place to insert it.
size_t WorldImpl::rank_of(uint64_t id) const {
  auto it = std::lower_bound(colliders.begin(), colliders.end(), id,
                             [](const auto& s, uint64_t v) { return s->id < v; });
  return size_t(it - colliders.begin());
}

// Only registers the collider. Its shape and Bullet object are made when the next sync resolves
// the topology.
void WorldImpl::add_collider(Collider& c) {
  if (c.slot_) return;
  auto s = std::make_unique<ColliderSlot>();
  s->collider = &c;
  s->game_object = &c.game_object();
  // Ids come from a growing counter at construction, so the list follows creation order even if
  // colliders are enabled in a different order.
  s->id = c.id();
  // Mesh is the fallback, and later code casts the collider by kind without checking. A new
  // collider class therefore needs its own branch here and in the switches over ShapeKind.
  if (dynamic_cast<BoxCollider*>(&c)) s->kind = ShapeKind::Box;
  else if (dynamic_cast<SphereCollider*>(&c)) s->kind = ShapeKind::Sphere;
  else if (dynamic_cast<CapsuleCollider*>(&c)) s->kind = ShapeKind::Capsule;
  else if (dynamic_cast<HeightfieldCollider*>(&c)) s->kind = ShapeKind::Heightfield;
  else s->kind = ShapeKind::Mesh;
  c.slot_ = s.get();
  colliders.insert(colliders.begin() + long(rank_of(s->id)), std::move(s));
  topology_dirty = true;
}

// Contacts end first because their exit events name the owning body, which detach clears. The
// erase comes last, as it frees the slot.
void WorldImpl::remove_collider(Collider& c) {
  ColliderSlot* s = c.slot_;
  if (!s) return;
  end_contacts_of(*s);
  detach(*s);
  c.slot_ = nullptr;
  colliders.erase(colliders.begin() + long(rank_of(s->id)));
  topology_dirty = true;
}

// The Bullet body starts massless with an empty shape. rebuild_body fills in the real mass, shape
// and pose, while the btRigidBody pointer stays the same for the life of the slot.
void WorldImpl::add_body(Rigidbody& rb) {
  if (rb.slot_) return;
  auto b = std::make_unique<BodySlot>();
  b->rb = &rb;
  btRigidBody::btRigidBodyConstructionInfo info(0, nullptr, &empty_shape);
  b->body = std::make_unique<btRigidBody>(info);
  // Pointer and index belong together: code that gets a bare Bullet object checks the index before
  // casting the pointer to a slot type.
  b->body->setUserPointer(b.get());
  b->body->setUserIndex(kUserBody);
  rb.slot_ = b.get();
  bodies.push_back(std::move(b));
  topology_dirty = true;
}

// The vehicle is torn down first because it drives this body as its chassis. The body then leaves
// the world before its children are released, so Bullet no longer simulates their shapes through
// it.
void WorldImpl::remove_body(Rigidbody& rb) {
  BodySlot* b = rb.slot_;
  if (!b) return;
  if (b->vehicle) {
    destroy_vehicle(*b->vehicle);
    b->vehicle->body = nullptr;
    b->vehicle = nullptr;
  }
  take_body_out(*b);
  // Its colliders become static (or join a body further up) at the next sync.
  for (auto* s : std::vector<ColliderSlot*>(b->triggers)) detach(*s);
  // Children are released by hand rather than through detach, which would erase from the very list
  // being walked. With attached cleared, the next resolve gives each a new owner or makes it
  // static.
  for (auto* s : b->children) {
    s->in_compound = false;
    s->attached = false;
    watch_stale = true;
    s->owner = nullptr;
    s->child_index = -1;
  }
  b->children.clear();
  rb.slot_ = nullptr;
  bodies.erase(std::find_if(bodies.begin(), bodies.end(), [b](const auto& p) { return p.get() == b; }));
  topology_dirty = true;
}

// Marks the body dirty so that a resolve puts it back, but does not request that resolve. Callers
// either rebuild at once or make sure topology_dirty is set.
void WorldImpl::take_body_out(BodySlot& b) {
  if (!b.in_world) return;
  // Velocities survive a rebuild through the component's cache.
  if (!b.rb->kinematic_) {
    b.rb->velocity_ = from_bt(b.body->getLinearVelocity());
    b.rb->angular_velocity_ = from_bt(b.body->getAngularVelocity());
  }
  world.removeRigidBody(b.body.get());
  world.edited();
  b.in_world = false;
  b.dirty = true;
}

// Bullet takes the filter mask when a body is added, and kinematic bodies use a mask without
// static colliders. Switching mode therefore means removing the body and adding it again.
void WorldImpl::apply_kinematic(BodySlot& b) {
  take_body_out(b);
  rebuild_body(b);
}

// Searches the collider's own object first, then its ancestors, so the nearest body wins. Bodies
// without a slot are passed over, and the collider joins one further up or, with none, becomes
// static.
BodySlot* WorldImpl::owner_for(const Collider& c) const {
  for (const GameObject* o = &c.game_object(); o; o = o->parent())
    for (const auto& comp : o->components())
      if (auto* rb = dynamic_cast<Rigidbody*>(comp.get()); rb && rb->slot_) return rb->slot_;
  return nullptr;
}

// Builds the shape with the world scale baked in, so a scale change needs a new shape. Returning
// false leaves the collider registered but not simulated. Mesh and heightfield shapes read the
// slot's arrays in place, so the old shape must be out of use before these are cleared; resolve
// detaches first.
bool WorldImpl::build_shape(ColliderSlot& s, Vec3 scl, bool on_body) {
  const Collider& c = *s.collider;
  Vec3 a = abs3(scl);
  s.mesh.reset();
  s.mesh_vertices.clear();
  s.mesh_indices.clear();
  s.heights.clear();
  switch (s.kind) {
    case ShapeKind::Box: {
      // Bullet takes half extents. A size of (2, 4, 0) at scale 1 gives (1, 2, 0), and the floor
      // below turns the flat axis into 0.001.
      Vec3 half = scale(abs3(static_cast<const BoxCollider&>(c).size), a) * 0.5f;
      half = {std::max(half.x, 0.001f), std::max(half.y, 0.001f), std::max(half.z, 0.001f)};
      auto box = std::make_unique<btBoxShape>(to_bt(half));
      // The margin shrinks with thin boxes: a smallest half extent of 0.1 gives 0.02, while 0.5
      // would give 0.1 and is capped at 0.04.
      box->setMargin(std::min(0.04f, 0.2f * std::min({half.x, half.y, half.z})));
      s.shape = std::move(box);
      break;
    }
    case ShapeKind::Sphere: {
      // A sphere cannot stretch, so the largest axis scale applies: radius 0.5 at scale (1, 3, 2)
      // becomes 1.5.
      float r = std::fabs(static_cast<const SphereCollider&>(c).radius) * std::max({a.x, a.y, a.z});
      s.shape = std::make_unique<btSphereShape>(std::max(r, 0.001f));
      break;
    }
    case ShapeKind::Capsule: {
      const auto& cap = static_cast<const CapsuleCollider&>(c);
      int d = cap.direction < 0 || cap.direction > 2 ? 1 : cap.direction;
      float axis_scale = d == 0 ? a.x : d == 1 ? a.y : a.z;
      float side_scale = d == 0 ? std::max(a.y, a.z) : d == 1 ? std::max(a.x, a.z) : std::max(a.x, a.y);
      float r = std::max(std::fabs(cap.radius) * side_scale, 0.001f);
      // The field is the full height including both caps, while Bullet wants only the straight
      // part. Height 2 with radius 0.5 leaves 1; a height below the diameter leaves 0, which is a
      // sphere.
      float cyl = std::max(0.0f, std::fabs(cap.height) * axis_scale - 2 * r);
      if (d == 0) s.shape = std::make_unique<btCapsuleShapeX>(r, cyl);
      else if (d == 1) s.shape = std::make_unique<btCapsuleShape>(r, cyl);
      else s.shape = std::make_unique<btCapsuleShapeZ>(r, cyl);
      break;
    }
    case ShapeKind::Heightfield:
      return build_heightfield(s, scl, on_body);
    case ShapeKind::Mesh: {
      const auto& m = static_cast<const MeshCollider&>(c);
      if (m.points.empty()) {
        log_warning("physics: MeshCollider on \"" + c.game_object().name() + "\" has no points; skipped");
        return false;
      }
      bool convex = m.convex;
      // Bullet's triangle mesh shape is meant for static geometry, so a solid collider on a body
      // switches to its hull. A trigger is exempt, as it does not join the body's compound.
      if (!convex && on_body && !c.is_trigger) {
        log_warning("physics: triangle MeshCollider on body \"" + c.game_object().name() +
                    "\" uses its convex hull");
        convex = true;
      }
      if (!convex) {
        // A usable list is not empty, has a length divisible by three and holds only indices
        // within points. An index outside would make Bullet read past the vertex array.
        bool valid = !m.triangles.empty() && m.triangles.size() % 3 == 0;
        for (int i : m.triangles) valid = valid && i >= 0 && size_t(i) < m.points.size();
        if (!valid) {
          log_warning("physics: MeshCollider on \"" + c.game_object().name() +
                      "\" has bad triangles; using its convex hull");
          convex = true;
        }
      }
      if (convex) {
        auto hull = std::make_unique<btConvexHullShape>();
        // Passing false puts off the bounding box update for each point; it is computed once after
        // the loop.
        for (Vec3 p : m.points) hull->addPoint(to_bt(scale(p, scl)), false);
        hull->recalcLocalAabb();
        hull->setMargin(0.01f);
        s.shape = std::move(hull);
      } else {
        for (Vec3 p : m.points) {
          Vec3 q = scale(p, scl);
          s.mesh_vertices.insert(s.mesh_vertices.end(), {q.x, q.y, q.z});
        }
        s.mesh_indices = m.triangles;
        // Bullet keeps pointers into the slot's vectors, so they must not be resized or freed
        // while the shape exists. The vertex stride is three scalars because the coordinates are
        // packed, unlike btVector3 with its four.
        s.mesh = std::make_unique<btTriangleIndexVertexArray>(
            int(s.mesh_indices.size() / 3), s.mesh_indices.data(), int(3 * sizeof(int)),
            int(m.points.size()), s.mesh_vertices.data(), int(3 * sizeof(btScalar)));
        s.shape = std::make_unique<btBvhTriangleMeshShape>(s.mesh.get(), true);
      }
      break;
    }
  }
  return true;
}

// The added 1 keeps a grid at version 0 apart from having no Heightmap, so adding or removing the
// component also changes the key.
uint32_t detail::heightfield_version(const Collider& c) {
  const Heightmap* h = c.game_object().get_component<Heightmap>();
  return h ? h->version() + 1u : 0u;
}

// Bullet spaces the samples one unit apart, so the local scaling divides by the number of cells.
// The grid then spans the object's x and z scale at any resolution: 101 columns at x scale 50 lie
// 0.5 apart.
bool WorldImpl::build_heightfield(ColliderSlot& s, Vec3 scl, bool on_body) {
  const Collider& c = *s.collider;
  const Heightmap* h = c.game_object().get_component<Heightmap>();
  if (!h || !h->valid()) {
    log_warning("physics: HeightfieldCollider on \"" + c.game_object().name() + "\" has no valid Heightmap; skipped");
    return false;
  }
  // Applies to triggers as well, since on_body is true whenever the collider has an owning body.
  if (on_body) {
    log_warning("physics: HeightfieldCollider on body \"" + c.game_object().name() + "\" skipped (static only)");
    return false;
  }
  // Bullet reads the heights in place, so the slot keeps its own copy, independent of later edits
  // to the Heightmap.
  s.heights = h->heights;
  // Heights from -3 to 5 give 5, and with the added 0.01 the bounds become -5.01 to 5.01. The
  // extra also keeps an entirely flat grid at height 0 from having an empty range.
  float top = 0;
  for (float v : s.heights) top = std::max(top, std::fabs(v));
  // Bullet centres the shape between the lowest and highest height given:
  // symmetric bounds keep the grid's y = 0 at the object's origin.
  top += 0.01f;
  auto field = std::make_unique<btHeightfieldTerrainShape>(h->columns, h->rows, s.heights.data(), -top, top, 1,
                                                           /*flipQuadEdges=*/true);
  // Cells split (i, j)-(i + 1, j + 1), as the mesh's are (heightmap.h).
  field->setLocalScaling(btVector3(scl.x / float(h->columns - 1), scl.y, scl.z / float(h->rows - 1)));
  field->setMargin(0.02f);
  s.shape = std::move(field);
  return true;
}

// Center lies in the object's local space, so scale and rotation both apply to it. The returned
// transform carries no scale, because the shape already includes it.
btTransform WorldImpl::collider_world(const ColliderSlot& s, const WorldPose& p) const {
  Vec3 at = p.pos + p.rot * scale(p.scale, s.collider->center);
  return btTransform(to_bt(p.rot), to_bt(at));
}

// Bullet places a body's origin at its centre of mass. The offset is rotated but not scaled, and
// pull_bodies undoes exactly this, so the two must change together.
btTransform WorldImpl::body_world(const BodySlot& b, const WorldPose& p) const {
  return btTransform(to_bt(p.rot), to_bt(p.pos + p.rot * b.rb->center_of_mass));
}

// Takes the collider out of whatever it belongs to and frees its shape. The Bullet object leaves
// the world before its shape goes, and owner is cleared only near the end because earlier steps
// still read it. Calling this on a collider that was not attached is harmless.
void WorldImpl::detach(ColliderSlot& s) {
  if (s.in_compound && s.owner) {
    auto& ch = s.owner->children;
    ch.erase(std::remove(ch.begin(), ch.end(), &s), ch.end());
    // The compound still points at this shape: keep the body out of the world
    // until it is rebuilt without it.
    take_body_out(*s.owner);
    topology_dirty = true;
  }
  if (s.owner) {
    auto& tr = s.owner->triggers;
    tr.erase(std::remove(tr.begin(), tr.end(), &s), tr.end());
  }
  if (s.object) {
    world.removeCollisionObject(s.object.get());
    world.edited();
    // Only standalone colliders without a body count as parked. Body triggers are found through
    // their owner instead.
    if (!s.owner) {
      --parked;
      world.unpark(s.object.get());
    }
    s.object.reset();
    s.standalone = nullptr;
    followers_stale = true;
  }
  s.shape.reset();
  s.mesh.reset();
  s.in_compound = false;
  s.attached = false;
  s.owner = nullptr;
  s.child_index = -1;
  watch_stale = true;
}

void WorldImpl::attach(ColliderSlot& s, BodySlot* owner) {
  Collider& c = *s.collider;
  WorldPose p = world_pose(c.game_object());
  // Key, scale and the attached flag are recorded before the build. A collider whose build fails
  // is then not retried at each sync, only after its key or owner changes.
  s.key = key_of(s);
  s.scale_built = p.scale;
  s.owner = owner;
  s.attached = true;
  watch_stale = true;
  if (!build_shape(s, p.scale, owner != nullptr)) return;  // no shape: registered, not simulated
  // Solid colliders on a body become compound children, inserted by id so that child order does
  // not depend on when each was attached. The body then stays out of the world until resolve
  // rebuilds it.
  if (owner && !c.is_trigger) {
    auto& ch = owner->children;
    auto at = std::lower_bound(ch.begin(), ch.end(), &s, [](auto* x, auto* y) { return x->id < y->id; });
    ch.insert(at, &s);
    s.in_compound = true;
    take_body_out(*owner);
    return;
  }
  // What remains gets its own collision object: static colliders, static triggers and triggers
  // carried by a body.
  auto o = std::make_unique<btCollisionObject>();
  o->setCollisionShape(s.shape.get());
  o->setUserPointer(&s);
  o->setUserIndex(kUserCollider);
  int flags = 0, group = kGroupStatic, mask = kMaskStatic;
  // This flag is also how contact and ray code tells a trigger from a solid object.
  if (c.is_trigger) flags |= btCollisionObject::CF_NO_CONTACT_RESPONSE;
  if (owner) {
    flags |= btCollisionObject::CF_KINEMATIC_OBJECT;
    // Bullet skips a pair when both sides are inactive. Keeping the trigger awake means it still
    // meets sleeping bodies.
    o->setActivationState(DISABLE_DEACTIVATION);
    // Without this the trigger would report contacts with the body that carries it.
    o->setIgnoreCollisionCheck(owner->body.get(), true);
    group = kGroupBodyTrigger;
    mask = kMaskBodyTrigger;
    owner->triggers.push_back(&s);
  } else {
    flags |= btCollisionObject::CF_STATIC_OBJECT;
    o->setActivationState(ISLAND_SLEEPING);
    if (c.is_trigger) {
      group = kGroupStaticTrigger;
      mask = kMaskStaticTrigger;
    }
  }
  o->setCollisionFlags(flags);
  btTransform t = collider_world(s, p);
  o->setWorldTransform(t);
  o->setInterpolationWorldTransform(t);
  s.pushed_pos = p.pos;
  s.pushed_rot = p.rot;
  remember_chain(s);
  world.addCollisionObject(o.get(), group, mask);
  world.edited();
  // The count and the park list feed the shortened passes of StepWorld. If the count is off,
  // collect_movers falls back to Bullet's full passes.
  if (!owner) {
    ++parked;
    world.park(o.get());
  }
  s.object = std::move(o);
  s.standalone = s.object.get();
  followers_stale = true;
}

// Puts the body back into the world from the component's current fields. Children must already
// have their shapes, so resolve attaches colliders first. Drag and use_gravity are read here, so a
// later change to them takes effect at the next rebuild.
void WorldImpl::rebuild_body(BodySlot& b) {
  take_body_out(b);
  Rigidbody& rb = *b.rb;
  btRigidBody& body = *b.body;
  WorldPose p = world_pose(rb.game_object());
  btTransform frame = body_world(b, p);
  btTransform inv = frame.inverse();
  auto compound = std::make_unique<btCompoundShape>(true, int(b.children.size()));
  for (size_t i = 0; i < b.children.size(); ++i) {
    ColliderSlot& s = *b.children[i];
    WorldPose cp = world_pose(s.collider->game_object());
    // Children are placed relative to the centre of mass: a collider at world x = 5 on an
    // unrotated body framed at x = 3 sits at x = 2 in the compound.
    compound->addChildShape(inv * collider_world(s, cp), s.shape.get());
    // Matches the position in children, which slot_for uses to turn Bullet's child index back into
    // a collider.
    s.child_index = int(i);
  }
  bool empty = b.children.empty();
  body.setCollisionShape(empty ? static_cast<btCollisionShape*>(&empty_shape) : compound.get());
  b.compound = std::move(compound);  // the old one goes only now that Bullet no longer points at it

  int flags = body.getCollisionFlags() & ~btCollisionObject::CF_KINEMATIC_OBJECT;
  // Bullet reads mass 0 as immovable, so a dynamic body keeps at least a tiny mass.
  float m = std::max(rb.mass, 0.001f);
  if (rb.kinematic_) {
    body.setCollisionFlags(flags | btCollisionObject::CF_KINEMATIC_OBJECT);
    body.setMassProps(0, btVector3(0, 0, 0));
    body.setActivationState(DISABLE_DEACTIVATION);
  } else {
    body.setCollisionFlags(flags);
    // Without colliders there is no shape to derive inertia from, so each axis gets the value of
    // the mass.
    btVector3 inertia(m, m, m);
    if (!empty) b.compound->calculateLocalInertia(m, inertia);
    body.setMassProps(m, inertia);
    // setActivationState would be ignored on a body that had deactivation disabled while
    // kinematic, so the state is forced. A vehicle's body is kept awake.
    body.forceActivationState(b.vehicle ? DISABLE_DEACTIVATION : ACTIVE_TAG);
    body.activate(true);
  }
  body.updateInertiaTensor();
  body.setDamping(clampf(rb.drag, 0, 1), clampf(rb.angular_drag, 0, 1));
  body.setWorldTransform(frame);
  body.setInterpolationWorldTransform(frame);
  // The transform is set above because adding computes the bounding box from it. A body without
  // colliders gets mask 0: it still moves but meets nothing.
  world.addRigidBody(&body, kGroupBody, empty ? 0 : (rb.kinematic_ ? kMaskKinematic : kMaskDynamic));
  world.edited();
  // Set after the body is added, because Bullet may assign the world's gravity while adding it.
  if (rb.use_gravity) {
    body.setFlags(body.getFlags() & ~BT_DISABLE_WORLD_GRAVITY);
    body.setGravity(world.getGravity());
  } else {
    body.setFlags(body.getFlags() | BT_DISABLE_WORLD_GRAVITY);
    body.setGravity(btVector3(0, 0, 0));
  }
  body.setLinearVelocity(to_bt(rb.kinematic_ ? Vec3{} : rb.velocity_));
  body.setAngularVelocity(to_bt(rb.kinematic_ ? Vec3{} : rb.angular_velocity_));
  // Stores the mass before clamping. With the clamped 0.001 here, a mass of 0 would differ at
  // every sync and rebuild the body each time.
  b.built_mass = rb.mass;
  note_written(b, p);
  b.in_world = true;
  b.dirty = false;
}

// The order matters: vehicles claim bodies and set their mass, colliders then settle on owners,
// bodies are rebuilt from those colliders, and vehicles are built last on finished bodies.
void WorldImpl::resolve() {
  topology_dirty = false;
  for (auto& v : vehicles) {
    BodySlot* want = nullptr;
    for (const auto& comp : v->vc->game_object().components())
      if (auto* rb = dynamic_cast<Rigidbody*>(comp.get()); rb && rb->slot_) want = rb->slot_;
    if (v->body != want) {
      destroy_vehicle(*v);
      if (v->body) v->body->vehicle = nullptr;
      v->body = want;
      if (want) want->vehicle = v.get();
    }
    if (want && v->vc->mass > 0 && want->rb->mass != v->vc->mass) want->rb->mass = v->vc->mass;
  }
  for (auto& s : colliders) {
    BodySlot* want = owner_for(*s->collider);
    // Only colliders that are new, were detached or have changed owner are rebuilt; the others
    // keep their Bullet objects.
    if (!s->attached || s->owner != want) {
      detach(*s);
      attach(*s, want);
    }
  }
  for (auto& b : bodies)
    if (b->dirty || !b->in_world) rebuild_body(*b);
  for (auto& v : vehicles)
    if (v->body && !v->vehicle) build_vehicle(*v);
  // detach raises the flag again while the loops run. That work is already done here, so leaving
  // it set would cause a needless resolve at the next sync.
  topology_dirty = false;
}

// Records the pose Bullet and the scene agree on. sync treats any other pose as a move made from
// outside and pushes it to Bullet.
void WorldImpl::note_written(BodySlot& b, const WorldPose& p) {
  b.written_pos = p.pos;
  b.written_rot = p.rot;
  // A pose that is not equal to itself (NaN) is pushed again at every sync.
  b.written_at = p.pos == p.pos && p.rot == p.rot ? Transform::change_stamp() : 0;
}

// Flattens a map from object to colliders into one sorted array with half-open ranges. If A leads
// to two colliders and B to one, A gets [0, 2) and B gets [2, 3). Each link of a chain is entered,
// so moving an ancestor finds the colliders below it.
void WorldImpl::index_followers() {
  follower_links.clear();
  for (auto& sp : colliders) {
    ColliderSlot& s = *sp;
    if (!s.standalone) continue;
    const ChainLink* links = s.chain_length <= ColliderSlot::kInlineChain ? s.chain : s.deep_chain.data();
    for (size_t i = 0; i < s.chain_length; ++i) follower_links.push_back({links[i].object, &s});
  }
  std::sort(follower_links.begin(), follower_links.end(), [](const auto& a, const auto& b) {
    // std::less gives pointers a total order, which plain < does not promise for unrelated
    // objects. Address order may vary between runs, but the due list is sorted by id before use.
    return a.first != b.first ? std::less<const GameObject*>()(a.first, b.first) : a.second->id < b.second->id;
  });
  followers.clear();
  follower_range.clear();
  for (size_t i = 0; i < follower_links.size(); ++i) {
    if (i == 0 || follower_links[i].first != follower_links[i - 1].first)
      follower_range[follower_links[i].first] = {uint32_t(i), uint32_t(i)};
    follower_range[follower_links[i].first].second = uint32_t(i + 1);
    followers.push_back(follower_links[i].second);
  }
  followers_stale = false;
}

bool WorldImpl::take_moves() {
  const Engine::ObjectChange* first = nullptr;
  size_t count = 0;
  const bool whole = engine.changes_since(changes_read, first, count);
  // Advanced even when the log is incomplete: the caller then checks all standalone colliders,
  // which covers the lost changes.
  changes_read = engine.changes_end();
  if (!whole) return false;
  if (count == 0 || colliders.empty()) return true;
  if (followers_stale) index_followers();
  for (size_t i = 0; i < count; ++i) {
    if (!(first[i].kinds & Engine::kMoved)) continue;
    auto it = follower_range.find(first[i].object);
    if (it == follower_range.end()) continue;
    // Several changes can lead to the same collider; make_due adds it only once.
    for (uint32_t k = it->second.first; k < it->second.second; ++k) make_due(*followers[k]);
  }
  return true;
}

// Runs from the cheapest test to the dearest. A new shape or scale only detaches the collider and
// sets rebuilt, so that sync resolves again and attaches it afresh. A mere move updates the
// existing object.
void WorldImpl::check_collider(ColliderSlot& s, bool& rebuilt) {
  if (!s.attached) return;
  if (!shape_unchanged(s)) {
    detach(s);
    topology_dirty = true;
    rebuilt = true;
    return;
  }
  // Compound children stop here, since they have no object of their own and move with their body.
  if (!s.standalone || s.game_object->transform().unchanged_since(s.chain_checked_at)) return;
  // The stamp can be out of date while the values are not, as when a transform is set to what it
  // already was. Refreshing it makes the next check cheap again.
  if (chain_unchanged(s)) {
    s.chain_checked_at = Transform::change_stamp();
    return;
  }
  // Static colliders and triggers follow their objects.
  WorldPose p = world_pose(s.collider->game_object());
  if (remember_chain(s)) followers_stale = true;
  // Scale is baked into the shape, so it cannot be applied by moving the object.
  if (!(p.scale == s.scale_built)) {
    detach(s);
    topology_dirty = true;
    rebuilt = true;
    return;
  }
  if (p.pos == s.pushed_pos && p.rot == s.pushed_rot) return;
  btTransform t = collider_world(s, p);
  s.object->setWorldTransform(t);
  s.object->setInterpolationWorldTransform(t);
  // Static objects are asleep and left out of the per-step bounds pass. Without this call the
  // broadphase would go on finding the collider at its old place.
  world.updateSingleAabb(s.object.get());
  s.pushed_pos = p.pos;
  s.pushed_rot = p.rot;
}

// The lists hold raw slot pointers and copies of the built fields, so attach and detach both mark
// them stale. An old entry could point at a freed slot or compare against a former shape.
void WorldImpl::index_watch() {
  box_watch.clear();
  other_watch.clear();
  for (auto& sp : colliders) {
    ColliderSlot& s = *sp;
    if (!s.attached) continue;
    if (s.kind == ShapeKind::Box)
      box_watch.push_back({static_cast<const BoxCollider*>(s.collider), &s, box_words(s.key)});
    else
      other_watch.push_back(&s);
  }
  watch_stale = false;
}

// Settles pending topology first, then collects colliders whose fields or poses changed, checks
// those, and finally looks at the bodies. Both step and raycast call it, so it may run several
// times between steps and must cost little when nothing changed.
void WorldImpl::sync() {
  if (topology_dirty) resolve();
  bool rebuilt = false;
  due.clear();
  // Shape fields are plain members with no change signal: compare them all.
  if (watch_stale) index_watch();
  for (const BoxWatch& w : box_watch)
    if (!same_words(box_words(*w.box), w.built)) make_due(*w.slot);
  for (ColliderSlot* s : other_watch)
    if (!shape_unchanged(*s)) make_due(*s);
  // Poses: only what sits at or below an object that moved.
  if (!take_moves())
    for (auto& sp : colliders)
      if (sp->standalone) make_due(*sp);
  if (!due.empty()) {
    // In id order, as Bullet's broadphase sees the updates.
    std::sort(due.begin(), due.end(), [](const ColliderSlot* a, const ColliderSlot* b) { return a->id < b->id; });
    for (ColliderSlot* s : due) {
      // Cleared before the check so that a later sync can put the collider on the list again.
      s->due = false;
      check_collider(*s, rebuilt);
    }
    due.clear();
  }
  // Attaches what the checks detached, before the body loop, since a detached child has taken its
  // body out of the world.
  if (rebuilt) resolve();
  for (auto& bp : bodies) {
    BodySlot& b = *bp;
    if (!b.in_world) continue;
    Rigidbody& rb = *b.rb;
    if (rb.mass != b.built_mass && !rb.kinematic_) {
      rebuild_body(b);
      continue;
    }
    if (b.written_at != 0 && rb.transform().unchanged_since(b.written_at)) continue;
    WorldPose p = world_pose(rb.game_object());
    // Something in the chain was touched but the world pose came out the same. The stamp is
    // renewed, unless the pose holds NaN, to skip this work next time.
    if (p.pos == b.written_pos && p.rot == b.written_rot) {
      if (p.pos == p.pos && p.rot == p.rot) b.written_at = Transform::change_stamp();
      continue;
    }
    // Kinematic bodies follow their transform; a dynamic body moved by hand is teleported.
    btTransform t = body_world(b, p);
    b.body->setWorldTransform(t);
    b.body->setInterpolationWorldTransform(t);
    if (!rb.kinematic_) b.body->activate(true);
    // Updated at once because a ray cast may follow this sync with no step between them.
    world.updateSingleAabb(b.body.get());
    note_written(b, p);
  }
}

// Reverses body_world for awake dynamic bodies. With the centre of mass at local y = -0.5 and no
// rotation, a Bullet origin at y = 1 puts the object at y = 1.5.
void WorldImpl::pull_bodies() {
  for (auto& bp : bodies) {
    BodySlot& b = *bp;
    if (!b.in_world || b.rb->kinematic_ || !b.body->isActive()) continue;
    const btTransform& t = b.body->getWorldTransform();
    Quat q = from_bt(t.getRotation());
    Vec3 origin = from_bt(t.getOrigin()) - q * b.rb->center_of_mass;
    Transform& tr = b.rb->transform();
    tr.set_position(origin);
    tr.set_rotation(q);
    // The pose is read back through the hierarchy instead of reusing origin and q. Rounding under
    // a parent could make them differ slightly, and sync would take that for a move by hand.
    note_written(b, world_pose(b.rb->game_object()));
  }
}

// Impulses are read right after the simulation, and transforms are written before events go out,
// so handlers see the scene as it stands after the step.
void WorldImpl::step(float dt_s) {
  sync();
  for (auto& v : vehicles) vehicle_before_step(*v, dt_s);
  // With zero substeps Bullet advances once by exactly dt_s and carries no leftover time into the
  // next call.
  world.stepSimulation(dt_s, 0, dt_s);
  ++steps;
  measure_contact_impulses();
  pull_bodies();
  for (size_t i = 0; i < vehicles.size(); ++i) vehicle_after_step(*vehicles[i]);
  derive_contacts();
  deliver_events();
}

StepWorld::StepWorld(WorldImpl& owner, btDispatcher* d, btBroadphaseInterface* b, btConstraintSolver* s,
                     btCollisionConfiguration* c)
    : btDiscreteDynamicsWorld(d, b, s, c), owner_(owner) {
  // Bullet's own island manager goes as Bullet would free it; ours is a member.
  if (m_ownsIslandManager) {
    // Bullet creates the manager in its own aligned memory, so it is destroyed by an explicit
    // destructor call and btAlignedFree, not by delete.
    m_islandManager->~btSimulationIslandManager();
    btAlignedFree(m_islandManager);
  }
  m_islandManager = &islands_;
  // The base destructor would otherwise try to free islands_, a member that is already gone by
  // then.
  m_ownsIslandManager = false;
}

// A collider can leave before the next island pass; its entry would then point at a freed object.
void StepWorld::unpark(btCollisionObject* o) {
  fresh_.erase(std::remove(fresh_.begin(), fresh_.end(), o), fresh_.end());
}

void MoverIslands::updateActivationState(btCollisionWorld* world, btDispatcher* dispatcher) {
  // The choice is kept for storeIslandActivationState, because both halves must number the objects
  // the same way within a step.
  by_movers_ = world == &world_ && world_.collect_movers();
  if (!by_movers_) {
    btSimulationIslandManager::updateActivationState(world, dispatcher);
    return;
  }
  // Bullet's pass: union-find slots in world order for the dynamic objects.
  int index = 0;
  for (btCollisionObject* o : world_.movers_) {
    // Only dynamic objects take a number: for dynamic, kinematic, dynamic the tags are 0 and 1.
    if (!o->isStaticOrKinematicObject()) o->setIslandTag(index++);
    o->setCompanionId(-1);
    o->setHitFraction(1);
  }
  initUnionFind(index);
  findUnions(dispatcher, world);
}

void MoverIslands::storeIslandActivationState(btCollisionWorld* world) {
  if (!by_movers_) {
    btSimulationIslandManager::storeIslandActivationState(world);
    world_.fresh_.clear();
    return;
  }
  // Counts through the same list with the same test as updateActivationState, so index meets the
  // union-find entry made for that object.
  int index = 0;
  for (btCollisionObject* o : world_.movers_) {
    if (!o->isStaticOrKinematicObject()) {
      o->setIslandTag(getUnionFind().find(index));
      // Bullet's island building reads this field as the object's position in the world array, no
      // longer as a set size.
      getUnionFind().getElement(index).m_sz = o->getWorldArrayIndex();
      o->setCompanionId(-1);
      ++index;
    } else {
      o->setIslandTag(-1);
      o->setCompanionId(-2);
    }
  }
  // The marks Bullet's passes leave on a static object, once; they stay.
  for (btCollisionObject* o : world_.fresh_) {
    o->setHitFraction(1);
    o->setIslandTag(-1);
    o->setCompanionId(-2);
  }
  world_.fresh_.clear();
}

bool StepWorld::collect_movers() {
  // Kept while nothing came into or left the world (which also keeps each
  // object's place in the world's order).
  if (movers_at_ == edits_ && movers_of_ == getNumCollisionObjects()) return movers_whole_;
  // Recorded before the result is known, so a failed count is remembered too and not repeated
  // until the world changes.
  movers_at_ = edits_;
  movers_of_ = getNumCollisionObjects();
  movers_whole_ = false;
  movers_.clear();
  for (const auto& b : owner_.bodies) {
    if (b->in_world) movers_.push_back(b->body.get());
    for (const ColliderSlot* t : b->triggers)
      if (t->standalone) movers_.push_back(t->standalone);
  }
  // Movers and parked statics must add up to the whole world: 3 bodies, 1 body trigger and 200
  // statics need 204 objects. Otherwise something is unaccounted for and Bullet's full passes run
  // instead.
  if (movers_.size() + owner_.parked != size_t(getNumCollisionObjects())) return false;
  std::sort(movers_.begin(), movers_.end(), [](const btCollisionObject* a, const btCollisionObject* b) {
    return a->getWorldArrayIndex() < b->getWorldArrayIndex();
  });
  movers_whole_ = true;
  return true;
}

void StepWorld::updateAabbs() {
  // A forced update asks for the bounds of all objects, which the mover list cannot give.
  if (m_forceUpdateAllAabbs || !collect_movers()) {
    btDiscreteDynamicsWorld::updateAabbs();
    return;
  }
  // Bullet's pass, in its order, over what can be active.
  for (btCollisionObject* o : movers_)
    if (o->isActive()) updateSingleAabb(o);
}

// Bullet works out a kinematic body's velocity here from how far it moved over dt_s, which lets it
// push dynamic bodies properly.
void StepWorld::saveKinematicState(btScalar dt_s) {
  if (!collect_movers()) {
    btDiscreteDynamicsWorld::saveKinematicState(dt_s);
    return;
  }
  // Bullet's pass over every object for its kinematic bodies (which Bullet
  // files as static: not among its non-static bodies), each on its own.
  for (btCollisionObject* o : movers_)
    if (btRigidBody* body = btRigidBody::upcast(o))
      if (body->getActivationState() != ISLAND_SLEEPING && body->isKinematicObject()) body->saveKinematicState(dt_s);
}

void WorldImpl::measure_contact_impulses() {
  for (auto& bp : bodies)
    if (bp->rb) bp->rb->contact_impulse_ns_ = 0;
  const int n = dispatcher.getNumManifolds();
  for (int i = 0; i < n; ++i) {
    const btPersistentManifold* m = dispatcher.getManifoldByIndexInternal(i);
    float impulse = 0;  // the pair's whole push; triggers take none
    // Points of one pair add up, while between pairs the larger wins: four points of 2 against one
    // collider object and 3 from another give 8, not 11.
    for (int p = 0; p < m->getNumContacts(); ++p) impulse += float(m->getContactPoint(p).getAppliedImpulse());
    if (impulse <= 0) continue;
    for (const btCollisionObject* o : {m->getBody0(), m->getBody1()})
      if (o->getUserIndex() == kUserBody)
        if (auto* b = static_cast<BodySlot*>(o->getUserPointer()); b && b->rb)
          b->rb->contact_impulse_ns_ = std::max(b->rb->contact_impulse_ns_, impulse);
  }
}

// --- trigger contacts ---------------------------------------------------------------

ColliderSlot* WorldImpl::slot_for(const btCollisionObject* o, int child_index) const {
  // A standalone object leads straight to its slot. For a body the child index selects the
  // collider, and an index out of range, such as -1, gives null.
  if (o->getUserIndex() == kUserCollider) return static_cast<ColliderSlot*>(o->getUserPointer());
  auto* b = static_cast<BodySlot*>(o->getUserPointer());
  if (child_index < 0 || size_t(child_index) >= b->children.size()) return nullptr;
  return b->children[size_t(child_index)];
}

// True if the object or an ancestor is about to be destroyed, or if only this component is.
// derive_contacts drops such pairs, so the exit goes out while the objects can still be told.
bool WorldImpl::leaving(const ColliderSlot& s) const {
  const GameObject& obj = s.collider->game_object();
  for (const GameObject* o = &obj; o; o = o->parent())
    if (o->destroy_pending()) return true;
  for (auto* c : obj.get_components<Collider>())  // skips components pending destruction
    if (c == s.collider) return false;
  return true;
}

// Holds references to objects rather than slots, since a slot may be freed before delivery. A body
// is filled in only where the collider has an owner.
TriggerEvent WorldImpl::make_event(bool enter, const ColliderSlot& t, const ColliderSlot& o) const {
  TriggerEvent e;
  e.enter = enter;
  e.trigger_object = &t.collider->game_object();
  e.other_object = &o.collider->game_object();
  if (t.owner) e.trigger_body = &t.owner->rb->game_object();
  if (o.owner) e.other_body = &o.owner->rb->game_object();
  return e;
}

// Runs while both slots are still intact. The exits wait in pending_exits and go out with the next
// step's events.
void WorldImpl::end_contacts_of(ColliderSlot& s) {
  auto it = std::remove_if(contacts.begin(), contacts.end(), [&](const Pair& p) {
    if (p.trigger != &s && p.other != &s) return false;
    pending_exits.push_back(make_event(false, *p.trigger, *p.other));
    return true;
  });
  contacts.erase(it, contacts.end());
}

void WorldImpl::derive_contacts() {
  scratch.clear();
  const int n = dispatcher.getNumManifolds();
  for (int i = 0; i < n; ++i) {
    btPersistentManifold* m = dispatcher.getManifoldByIndexInternal(i);
    const int points = m->getNumContacts();
    // Bullet keeps a manifold for pairs whose bounds merely overlap; without points there is no
    // touch.
    if (points == 0) continue;
    const btCollisionObject* a = m->getBody0();
    const btCollisionObject* b = m->getBody1();
    const bool ta = a->getCollisionFlags() & btCollisionObject::CF_NO_CONTACT_RESPONSE;
    const bool tb = b->getCollisionFlags() & btCollisionObject::CF_NO_CONTACT_RESPONSE;
    // Exactly one side has to be a trigger, so solid pairs stop here.
    if (ta == tb) continue;
    ColliderSlot* trig = static_cast<ColliderSlot*>((ta ? a : b)->getUserPointer());
    const btCollisionObject* other = ta ? b : a;
    // A standalone object is a single collider, so one touching point settles it. Points with
    // positive distance are near but not yet in contact.
    if (other->getUserIndex() == kUserCollider) {
      for (int k = 0; k < points; ++k)
        if (m->getContactPoint(k).getDistance() <= 0) {
          auto* os = static_cast<ColliderSlot*>(other->getUserPointer());
          scratch.push_back({trig->id, os->id, trig, os});
          break;
        }
      continue;
    }
    // A body may touch with several children at once, so all points are looked at. Repeats of the
    // same child are removed after sorting.
    for (int k = 0; k < points; ++k) {
      const btManifoldPoint& pt = m->getContactPoint(k);
      if (pt.getDistance() > 0) continue;
      // Bullet stores index0 for the first object and index1 for the second, so the side opposite
      // the trigger is read.
      ColliderSlot* os = slot_for(other, ta ? pt.m_index1 : pt.m_index0);
      if (os) scratch.push_back({trig->id, os->id, trig, os});
    }
  }
  std::sort(scratch.begin(), scratch.end());
  scratch.erase(std::unique(scratch.begin(), scratch.end()), scratch.end());
  scratch.erase(std::remove_if(scratch.begin(), scratch.end(),
                               [&](const Pair& p) { return leaving(*p.trigger) || leaving(*p.other); }),
                scratch.end());

  events.clear();
  // Exits queued by removed colliders go first; the swap also leaves pending_exits empty for the
  // handlers of this step.
  events.swap(pending_exits);
  // Exits, then enters, each in pair order.
  size_t i = 0, j = 0;
  std::vector<const Pair*> begun;
  // Merges two sorted lists. With old pairs (1, 5), (2, 5) and new pairs (2, 5), (3, 5), the first
  // gives an exit, the shared one gives nothing and the last gives an enter.
  while (i < contacts.size() || j < scratch.size()) {
    if (j == scratch.size() || (i < contacts.size() && contacts[i] < scratch[j])) {
      events.push_back(make_event(false, *contacts[i].trigger, *contacts[i].other));
      ++i;
    } else if (i == contacts.size() || scratch[j] < contacts[i]) {
      begun.push_back(&scratch[j]);
      ++j;
    } else {
      ++i;
      ++j;
    }
  }
  // The pointers refer to entries of scratch, so the enter events are made before the lists are
  // swapped.
  for (const Pair* p : begun) events.push_back(make_event(true, *p->trigger, *p->other));
  contacts.swap(scratch);
}

namespace {
// Handlers may add or destroy components, which would upset a loop over the live list. The
// snapshot fixes who is called, and both references are checked again before each call.
void deliver_to(GameObject* target, const Ref<GameObject>& other, bool enter) {
  if (!target || !target->alive()) return;
  std::vector<Ref<Component>> snapshot;
  snapshot.reserve(target->components().size());
  for (const auto& c : target->components()) snapshot.emplace_back(c.get());
  for (auto& ref : snapshot) {
    Component* c = ref.get();
    GameObject* o = other.get();
    if (!c || !o) continue;
    if (enter) c->on_trigger_enter(*o);
    else c->on_trigger_exit(*o);
  }
}
}  // namespace

void WorldImpl::deliver_events() {
  if (events.empty()) return;
  std::vector<TriggerEvent> batch;
  batch.swap(events);  // handlers may end contacts, which queues more for the next step
  for (const auto& e : batch) {
    GameObject* t = e.trigger_object.get();
    GameObject* o = e.other_object.get();
    if (!t || !o) continue;
    // The bodies' objects are told as well, so a script on a vehicle's root hears about its child
    // colliders. The comparisons below keep an object from being told twice when it is also the
    // trigger, the other object or the other body.
    GameObject* tb = e.trigger_body.get();
    GameObject* ob = e.other_body.get();
    deliver_to(t, e.other_object, e.enter);
    deliver_to(o, e.trigger_object, e.enter);
    if (tb && tb != t && tb != o) deliver_to(tb, e.other_object, e.enter);
    if (ob && ob != o && ob != t && ob != tb) deliver_to(ob, e.trigger_object, e.enter);
  }
}

// --- PhysicsWorld ------------------------------------------------------------------

PhysicsWorld::PhysicsWorld(Engine& engine) : impl_(std::make_unique<WorldImpl>(engine)) {}
// Defined here because destroying the unique_ptr needs the complete WorldImpl, which the public
// header does not have to expose.
PhysicsWorld::~PhysicsWorld() = default;

void PhysicsWorld::physics_step(Engine&, float dt_s) { impl_->step(dt_s); }

Vec3 PhysicsWorld::gravity() const { return from_bt(impl_->world.getGravity()); }

// Bullet passes new gravity only to bodies that are awake. The loop covers sleeping ones too and
// wakes them, so that a resting stack reacts.
void PhysicsWorld::set_gravity(Vec3 g) {
  impl_->world.setGravity(to_bt(g));
  for (auto& b : impl_->bodies)
    if (b->in_world && b->rb->use_gravity) {
      b->body->setGravity(to_bt(g));
      b->body->activate(true);
    }
}

size_t PhysicsWorld::collider_count() const { return impl_->colliders.size(); }
size_t PhysicsWorld::contact_count() const { return impl_->contacts.size(); }
long long PhysicsWorld::step_count() const { return impl_->steps; }

// Mixes the exact bytes of each simulated body's pose and velocities, then the contacts, so the
// smallest difference in a float shows. Order counts: bodies go in enable order and contacts in
// pair order.
uint64_t PhysicsWorld::state_hash() const {
  uint64_t h = 1469598103934665603ull;
  auto mix = [&h](const void* data, size_t n) {
    const auto* p = static_cast<const unsigned char*>(data);
    for (size_t i = 0; i < n; ++i) h = (h ^ p[i]) * 1099511628211ull;
  };
  for (const auto& b : impl_->bodies) {
    if (!b->in_world) continue;
    const btTransform& t = b->body->getWorldTransform();
    btScalar v[13] = {t.getOrigin().x(), t.getOrigin().y(), t.getOrigin().z(),
                      t.getRotation().x(), t.getRotation().y(), t.getRotation().z(), t.getRotation().w(),
                      b->body->getLinearVelocity().x(), b->body->getLinearVelocity().y(),
                      b->body->getLinearVelocity().z(), b->body->getAngularVelocity().x(),
                      b->body->getAngularVelocity().y(), b->body->getAngularVelocity().z()};
    mix(v, sizeof(v));
  }
  // Contacts by rank, not id: ids differ between two runs in one process.
  for (const auto& p : impl_->contacts) {
    uint64_t r[2] = {impl_->rank_of(p.trigger_id), impl_->rank_of(p.other_id)};
    mix(r, sizeof(r));
  }
  return h;
}

// --- ray casts ---------------------------------------------------------------------

namespace {
// Keeps the closest hit whose collider lies on a wanted layer, and remembers its slot so that
// raycast can name the collider.
struct LayerRayCallback : btCollisionWorld::RayResultCallback {
  const WorldImpl* impl;
  uint32_t mask;
  ColliderSlot* slot = nullptr;
  btVector3 normal;

  bool needsCollision(btBroadphaseProxy* proxy) const override {
    auto* o = static_cast<const btCollisionObject*>(proxy->m_clientObject);
    if (o->getCollisionFlags() & btCollisionObject::CF_NO_CONTACT_RESPONSE) return false;
    return RayResultCallback::needsCollision(proxy);
  }
  btScalar addSingleResult(btCollisionWorld::LocalRayResult& r, bool normal_in_world) override {
    // For a compound, Bullet passes the child's number in the triangle index. Without shape info
    // the value is -1, which is enough for standalone objects.
    int child = r.m_localShapeInfo ? r.m_localShapeInfo->m_triangleIndex : -1;
    ColliderSlot* s = impl->slot_for(r.m_collisionObject, child);
    // Returning the current fraction ignores this hit without shortening the ray, so colliders
    // behind it can still be found.
    if (!s) return m_closestHitFraction;
    int layer = s->collider->game_object().layer();
    // Layer 3 is tested against bit 8. Layers outside 0 to 31 have no bit and never match.
    if (layer < 0 || layer > 31 || !(mask & (1u << layer))) return m_closestHitFraction;
    if (r.m_hitFraction >= m_closestHitFraction) return m_closestHitFraction;
    m_closestHitFraction = r.m_hitFraction;
    m_collisionObject = r.m_collisionObject;
    slot = s;
    normal = normal_in_world ? r.m_hitNormalLocal
                             : r.m_collisionObject->getWorldTransform().getBasis() * r.m_hitNormalLocal;
    return r.m_hitFraction;
  }
};
}  // namespace

bool PhysicsWorld::raycast(Vec3 origin, Vec3 direction, float max_distance, uint32_t layer_mask,
                           RaycastHit& hit) {
  Vec3 dir = normalize(direction);
  // Written as a negation so that a NaN distance is rejected along with zero and negative ones.
  if (!(max_distance > 0) || length(dir) == 0) return false;
  // An infinite ray would have no usable end point, so it is cut to a long finite one.
  if (!std::isfinite(max_distance)) max_distance = 1e6f;
  impl_->sync();
  btVector3 from = to_bt(origin), to = to_bt(origin + dir * max_distance);
  LayerRayCallback cb;
  cb.impl = impl_.get();
  cb.mask = layer_mask;
  cb.m_collisionFilterGroup = kGroupRay;
  cb.m_collisionFilterMask = kMaskRay;
  ray_test(impl_->world, from, to, cb);
  if (!cb.slot) return false;
  // The fraction runs along the ray: 0.25 of a distance of 40 puts the hit 10 away.
  float f = float(cb.m_closestHitFraction);
  hit.distance = f * max_distance;
  hit.point = origin + dir * hit.distance;
  hit.normal = normalize(from_bt(cb.normal));
  hit.collider = cb.slot->collider;
  hit.object = &cb.slot->collider->game_object();
  return true;
}

bool raycast(Engine& e, Vec3 origin, Vec3 direction, float max_distance, uint32_t layer_mask, RaycastHit& hit) {
  auto* w = e.service<PhysicsWorld>();
  if (!w) {
    log_warning("physics: raycast without a physics world");
    return false;
  }
  return w->raycast(origin, direction, max_distance, layer_mask, hit);
}

// --- installation ------------------------------------------------------------------

PhysicsWorld* install_physics(Engine& engine) {
  // Calling this again returns the world already installed, so nothing is registered twice.
  if (auto* w = engine.service<PhysicsWorld>()) return w;
  auto world = std::make_shared<PhysicsWorld>(engine);
  PhysicsWorld* w = world.get();
  // The engine takes a share in the world, which keeps the raw pointer valid after the local
  // shared_ptr ends.
  engine.own(world);
  engine.set_service<PhysicsWorld>(w);
  engine.set_physics(w);
  // Components enabled before the world existed join it now.
  for (GameObject* o : engine.objects())
    for (const auto& c : o->components()) {
      // Inactive components are left out; they register themselves through on_enable when they
      // become active.
      if (!c->is_active_and_enabled()) continue;
      if (auto* col = dynamic_cast<Collider*>(c.get())) w->impl().add_collider(*col);
      else if (auto* rb = dynamic_cast<Rigidbody*>(c.get())) w->impl().add_body(*rb);
      else if (auto* v = dynamic_cast<VehicleController*>(c.get())) w->impl().add_vehicle(*v);
    }
  return w;
}

}  // namespace rw
