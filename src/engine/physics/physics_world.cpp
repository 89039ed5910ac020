#include "engine/physics/physics_world.h"

#include "engine/core/context.h"
#include "engine/core/log.h"
#include "engine/core/scene_object.h"
#include "engine/physics/box2d_access.h"
#include "engine/physics/collider.h"
#include "engine/physics/collision.h"
#include "engine/physics/plane_pose.h"
#include "engine/physics/rigid_body.h"

#include <algorithm>
#include <box2d/b2_distance.h>
#include <box2d/box2d.h>
#include <cmath>
#include <cstdint>

namespace engine {

static_assert(physics_world::touch_tolerance == b2_linearSlop);

namespace {

b2Vec2 to_b2(vec2 v) {
    return {v.x, v.y};
}
vec2 xy(b2Vec2 v) {
    return {v.x, v.y};
}
vec2 xy(vec3 v) {
    return {v.x, v.y};
}

collider* collider_of(const b2Fixture& f) {
    return reinterpret_cast<collider*>(const_cast<b2Fixture&>(f).GetUserData().pointer);
}

// What a query may see: a live, enabled collider on a layer in the mask.
bool accepts(const b2Fixture& f, std::uint32_t mask, bool triggers) {
    const collider* c = collider_of(f);
    if (!c || !c->is_active_and_enabled()) return false;
    if (f.IsSensor() && !triggers) return false;
    return (mask >> c->object().layer()) & 1u;
}

// Re-parenting anywhere above a collider changes this.
std::size_t chain_key(const scene_object& o) {
    std::uint64_t h = 1469598103934665603ull;
    for (const transform* t = o.transform().parent(); t; t = t->parent())
        h = (h ^ reinterpret_cast<std::uintptr_t>(t)) * 1099511628211ull;
    return static_cast<std::size_t>(h);
}

// The pose of `o` in the frame of its ancestor `top`, composed the way the
// transform composes (scale, rotate, move per level). Only local values are
// read, so it does not drift while the ancestor moves.
void relative_pose(const scene_object& o, const scene_object& top, vec3& p, quat& q, vec3& s) {
    p = vec3{0.0f};
    q = quat{1.0f, 0.0f, 0.0f, 0.0f};
    s = vec3{1.0f};
    for (const transform* t = &o.transform(); t && &t->object() != &top; t = t->parent()) {
        p = t->local_position() + t->local_rotation() * (t->local_scale() * p);
        q = t->local_rotation() * q;
        s = t->local_scale() * s;
    }
}

float shape_core_radius(const b2Shape& s) {
    return s.GetType() == b2Shape::e_circle ? s.m_radius : 0.0f;
}

float cross(vec2 a, vec2 b) {
    return a.x * b.y - a.y * b.x;
}

// Entry and exit distance of the ray o + t d through the box grown by r.
bool ray_box(vec2 o, vec2 d, const b2AABB& box, float r, float& enter, float& leave) {
    enter = -1e30f;
    leave = 1e30f;
    const float lo[2] = {box.lowerBound.x - r, box.lowerBound.y - r};
    const float hi[2] = {box.upperBound.x + r, box.upperBound.y + r};
    const float oo[2] = {o.x, o.y};
    const float dd[2] = {d.x, d.y};
    for (int i = 0; i < 2; ++i) {
        if (std::abs(dd[i]) < 1e-12f) {
            if (oo[i] < lo[i] || oo[i] > hi[i]) return false;
            continue;
        }
        float t0 = (lo[i] - oo[i]) / dd[i];
        float t1 = (hi[i] - oo[i]) / dd[i];
        if (t0 > t1) std::swap(t0, t1);
        enter = std::max(enter, t0);
        leave = std::min(leave, t1);
        if (enter > leave) return false;
    }
    return leave >= 0;
}

struct ray_query : b2RayCastCallback {
    std::uint32_t mask;
    bool triggers;
    b2Fixture* fixture = nullptr;
    b2Vec2 point{0, 0};
    b2Vec2 normal{0, 0};
    float fraction = 1;

    ray_query(std::uint32_t m, bool t) : mask(m), triggers(t) {}
    // Returning the fraction clips the ray, so the last report is the closest.
    float ReportFixture(b2Fixture* f, const b2Vec2& p, const b2Vec2& n, float fr) override {
        if (!accepts(*f, mask, triggers)) return -1.0f;
        fixture = f;
        point = p;
        normal = n;
        fraction = fr;
        return fr;
    }
};

struct collect_query : b2QueryCallback {
    std::vector<b2Fixture*>* out;
    std::uint32_t mask;
    bool triggers;

    collect_query(std::vector<b2Fixture*>& o, std::uint32_t m, bool t) : out(&o), mask(m), triggers(t) {}
    bool ReportFixture(b2Fixture* f) override {
        if (accepts(*f, mask, triggers)) out->push_back(f);
        return true;
    }
};

struct wake_query : b2QueryCallback {
    bool ReportFixture(b2Fixture* f) override {
        if (f->GetBody()->GetType() == b2_dynamicBody) f->GetBody()->SetAwake(true);
        return true;
    }
};

// Core distance (no skins) between a fixture's shape and a point.
b2DistanceOutput distance_to(const b2Fixture& f, b2Vec2 point) {
    b2CircleShape dot;
    dot.m_radius = 0;
    dot.m_p.SetZero();
    b2DistanceInput in;
    in.proxyA.Set(f.GetShape(), 0);
    in.proxyB.Set(&dot, 0);
    in.transformA = f.GetBody()->GetTransform();
    in.transformB.Set(point, 0.0f);
    in.useRadii = false;
    b2SimplexCache cache;
    cache.count = 0;
    b2DistanceOutput out;
    b2Distance(&out, &cache, &in);
    return out;
}

// Only when over the limit: setting any non-zero spin wakes a body, and a
// resting body would never fall asleep.
void clamp_spin(b2Body& body, const rigid_body& b) {
    const float w = body.GetAngularVelocity();
    const float limit = b.max_angular_velocity();
    if (w > limit)
        body.SetAngularVelocity(limit);
    else if (w < -limit)
        body.SetAngularVelocity(-limit);
}

} // namespace

struct physics_world::pending_contact {
    ref<collider> a;
    ref<collider> b;
    std::uint32_t generation_a = 0;
    std::uint32_t generation_b = 0;
    std::array<vec2, 2> points{};
    int count = 0;
    vec2 normal{0.0f}; // from a to b
    vec2 velocity_a{0.0f};
    vec2 velocity_b{0.0f};
    bool trigger = false;
};

// Only copies what Box2D reports; the game hears of it after the step.
struct physics_world::listener : b2ContactListener {
    physics_world* world;
    explicit listener(physics_world& w) : world(&w) {}

    void BeginContact(b2Contact* contact) override {
        b2Fixture* fa = contact->GetFixtureA();
        b2Fixture* fb = contact->GetFixtureB();
        collider* ca = collider_of(*fa);
        collider* cb = collider_of(*fb);
        if (!ca || !cb) return;
        pending_contact e;
        e.a = ca;
        e.b = cb;
        e.generation_a = ca->generation_;
        e.generation_b = cb->generation_;
        b2Body* ba = fa->GetBody();
        b2Body* bb = fb->GetBody();
        e.trigger = fa->IsSensor() || fb->IsSensor();
        b2Vec2 at = ba->GetWorldCenter();
        if (!e.trigger) {
            b2WorldManifold wm;
            contact->GetWorldManifold(&wm);
            e.count = std::min(contact->GetManifold()->pointCount, 2);
            e.normal = xy(wm.normal);
            b2Vec2 sum{0, 0};
            for (int i = 0; i < e.count; ++i) {
                e.points[static_cast<std::size_t>(i)] = xy(wm.points[i]);
                sum += wm.points[i];
            }
            if (e.count > 0) at = (1.0f / static_cast<float>(e.count)) * sum;
        }
        e.velocity_a = xy(ba->GetLinearVelocityFromWorldPoint(at));
        e.velocity_b = xy(bb->GetLinearVelocityFromWorldPoint(at));
        world->contacts_.push_back(e);
    }
};

// The layer collision matrix, read when Box2D pairs two fixtures.
struct physics_world::filter : b2ContactFilter {
    const layer_table* layers;
    explicit filter(const layer_table& l) : layers(&l) {}

    bool ShouldCollide(b2Fixture* fa, b2Fixture* fb) override {
        const collider* ca = collider_of(*fa);
        const collider* cb = collider_of(*fb);
        if (!ca || !cb) return true;
        return layers->collides(ca->object().layer(), cb->object().layer());
    }
};

physics_world::physics_world(scene& owner)
    : scene_(&owner), layers_(&owner.ctx().layers), world_(std::make_unique<b2World>(b2Vec2(0.0f, -9.81f))),
      listener_(std::make_unique<listener>(*this)), filter_(std::make_unique<filter>(*layers_)) {
    world_->SetContactListener(listener_.get());
    world_->SetContactFilter(filter_.get());
    bodies_.reserve(64);
    colliders_.reserve(256);
    contacts_.reserve(64);
    delivering_.reserve(64);
    candidates_.reserve(64);
    for (int i = 0; i < 32; ++i)
        matrix_[static_cast<std::size_t>(i)] = layers_->collision_mask(i);
}

physics_world::~physics_world() {
    // The scene frees its objects first, so this only matters if one is
    // somehow left: it must not touch a world that is gone.
    for (collider* c : colliders_) {
        c->world_ = nullptr;
        c->fixture_ = nullptr;
        c->static_body_ = nullptr;
    }
    for (rigid_body* b : bodies_) {
        b->world_ = nullptr;
        b->body_ = nullptr;
    }
}

vec2 physics_world::gravity() const {
    return xy(world_->GetGravity());
}

void physics_world::set_gravity(vec2 g) {
    world_->SetGravity(to_b2(g));
    for (rigid_body* b : bodies_)
        b->body_->SetAwake(true);
}

std::uint32_t physics_world::default_ray_layers() const {
    const int ignore = layers_->index_of("Ignore Raycast");
    return ignore < 0 ? all_layers : ~(1u << ignore);
}

std::size_t physics_world::body_count() const {
    return static_cast<std::size_t>(world_->GetBodyCount());
}

std::size_t physics_world::fixture_count() const {
    std::size_t n = 0;
    for (const b2Body* b = world_->GetBodyList(); b; b = b->GetNext())
        for (const b2Fixture* f = b->GetFixtureList(); f; f = f->GetNext())
            ++n;
    return n;
}

b2Body* box2d_access::body(const rigid_body& b) {
    return b.body_;
}

b2Fixture* box2d_access::fixture(const collider& c) {
    return c.fixture_;
}

b2World& box2d_access::world(physics_world& w) {
    return *w.world_;
}

// ---- registration -----------------------------------------------------------

void physics_world::add_body(rigid_body& b) {
    if (b.world_) return;
    b.world_ = this;
    b.index_ = bodies_.size();
    bodies_.push_back(&b);
    transform& t = b.transform();
    const vec3 p = t.position();
    const quat q = t.rotation();
    b2BodyDef def;
    def.type = b.kinematic_ ? b2_kinematicBody : b2_dynamicBody;
    def.position = {p.x, p.y};
    def.angle = plane::angle_of(q);
    def.linearVelocity = to_b2(xy(b.velocity_));
    def.angularVelocity = b.angular_velocity_;
    def.linearDamping = b.drag_;
    def.angularDamping = b.angular_drag_;
    def.gravityScale = b.use_gravity_ ? 1.0f : 0.0f;
    def.userData.pointer = reinterpret_cast<std::uintptr_t>(&b);
    b.body_ = world_->CreateBody(&def);
    b.seen_position_ = p;
    b.seen_rotation_ = q;
    b.seen_scale_ = t.lossy_scale();
    b.written_position_ = {p.x, p.y};
    b.written_angle_ = def.angle;
    b.watch_.take(t);
    adopt_colliders(b);
    apply_mass(b);
}

void physics_world::remove_body(rigid_body& b) {
    if (b.world_ != this) return;
    orphan_colliders(b, false);
    if (b.body_) world_->DestroyBody(b.body_); // wakes what it touched
    b.body_ = nullptr;
    b.velocity_ = vec3{0.0f};
    b.angular_velocity_ = 0;
    b.moving_position_ = b.moving_rotation_ = false;
    bodies_[b.index_] = bodies_.back();
    bodies_[b.index_]->index_ = b.index_;
    bodies_.pop_back();
    b.world_ = nullptr;
}

void physics_world::add_collider(collider& c) {
    if (c.world_) return;
    c.world_ = this;
    c.index_ = colliders_.size();
    colliders_.push_back(&c);
    place_collider(c);
}

void physics_world::remove_collider(collider& c) {
    if (c.world_ != this) return;
    release_collider(c);
    colliders_[c.index_] = colliders_.back();
    colliders_[c.index_]->index_ = c.index_;
    colliders_.pop_back();
    c.world_ = nullptr;
    c.home_ = nullptr;
}

rigid_body* physics_world::find_home(const collider& c, const rigid_body* exclude) const {
    for (const transform* t = &c.object().transform(); t; t = t->parent())
        for (const auto& comp : t->object().components())
            if (auto* b = dynamic_cast<rigid_body*>(comp.get()); b && b != exclude) return b;
    return nullptr;
}

void physics_world::place_collider(collider& c, const rigid_body* exclude) {
    release_collider(c);
    c.chain_key_ = chain_key(c.object());
    c.home_ = find_home(c, exclude);
    build_fixture(c);
}

void physics_world::release_collider(collider& c) {
    if (c.fixture_ || c.static_body_) ++c.generation_;
    if (c.fixture_) {
        b2Body* body = c.fixture_->GetBody();
        if (body != c.static_body_) {
            body->DestroyFixture(c.fixture_);
            if (c.home_ && c.home_->body_ == body) apply_mass(*c.home_);
        }
        c.fixture_ = nullptr;
    }
    if (c.static_body_) world_->DestroyBody(c.static_body_); // its fixture goes with it
    c.static_body_ = nullptr;
}

// (Re)makes the collider's fixture where it belongs now. A collider whose body
// is disabled waits without one; so does one scaled to nothing.
void physics_world::build_fixture(collider& c) {
    if (c.fixture_) {
        b2Body* body = c.fixture_->GetBody();
        body->DestroyFixture(c.fixture_);
        c.fixture_ = nullptr;
        if (c.home_ && c.home_->body_ == body) apply_mass(*c.home_);
    }
    collider::placement where;
    b2Body* target = nullptr;
    if (c.home_) {
        rigid_body& home = *c.home_;
        if (!home.body_) return;
        target = home.body_;
        where.frame_scale = xy(home.seen_scale_);
        c.seen_frame_scale_ = home.seen_scale_;
        if (&c.object() != &home.object()) {
            c.watch_.take(c.transform(), &home.transform());
            relative_pose(c.object(), home.object(), c.seen_position_, c.seen_rotation_, c.seen_scale_);
            where.position = xy(c.seen_position_);
            where.angle = plane::angle_of(c.seen_rotation_);
            where.scale = xy(c.seen_scale_);
        }
    } else {
        const transform& t = c.transform();
        c.watch_.take(t);
        c.seen_position_ = t.position();
        c.seen_rotation_ = t.rotation();
        c.seen_scale_ = t.lossy_scale();
        where.frame_scale = xy(c.seen_scale_);
        const b2Vec2 at{c.seen_position_.x, c.seen_position_.y};
        const float angle = plane::angle_of(c.seen_rotation_);
        if (!c.static_body_) {
            b2BodyDef def;
            def.type = b2_staticBody;
            def.position = at;
            def.angle = angle;
            c.static_body_ = world_->CreateBody(&def);
        } else {
            c.static_body_->SetTransform(at, angle);
        }
        target = c.static_body_;
    }
    c.layer_ = c.object().layer();

    collider::shape_data shape;
    if (!c.make_shape(where, shape)) return;
    b2PolygonShape poly;
    b2CircleShape circle;
    const b2Shape* made = nullptr;
    if (shape.circle) {
        if (!(shape.radius > b2_linearSlop) || !std::isfinite(shape.center.x) ||
            !std::isfinite(shape.center.y))
            return;
        circle.m_radius = shape.radius;
        circle.m_p = to_b2(shape.center);
        made = &circle;
    } else {
        // Box2D welds points closer than half a slop and asserts on a sliver;
        // such a shape (a collider scaled to nothing) simply has no fixture.
        const int n = shape.count;
        if (n < 3 || n > b2_maxPolygonVertices) return;
        b2Vec2 pts[b2_maxPolygonVertices];
        float area2 = 0;
        for (int i = 0; i < n; ++i) {
            const vec2 p = shape.points[static_cast<std::size_t>(i)];
            if (!std::isfinite(p.x) || !std::isfinite(p.y)) return;
            pts[i] = to_b2(p);
            area2 += cross(p, shape.points[static_cast<std::size_t>((i + 1) % n)]);
            for (int j = 0; j < i; ++j)
                if (b2DistanceSquared(pts[i], pts[j]) <= b2_linearSlop * b2_linearSlop) return;
        }
        if (std::abs(area2) * 0.5f <= b2_linearSlop * b2_linearSlop) return;
        poly.Set(pts, n);
        made = &poly;
    }
    b2FixtureDef def;
    def.shape = made;
    def.density = 1.0f; // the body's mass is set afterwards; density only spreads it
    def.friction = c.friction_;
    def.restitution = c.bounciness_;
    def.isSensor = c.trigger_;
    def.userData.pointer = reinterpret_cast<std::uintptr_t>(&c);
    c.fixture_ = target->CreateFixture(&def);
    if (c.home_)
        apply_mass(*c.home_);
    else
        wake_overlapping(*c.fixture_);
}

// A body just made takes every collider below it that has no nearer body.
void physics_world::adopt_colliders(rigid_body& b) {
    auto walk = [&](auto& self, scene_object& o) -> void {
        for (std::size_t i = 0; i < o.components().size(); ++i) {
            component* comp = o.components()[i].get();
            if (&o != &b.object() && dynamic_cast<rigid_body*>(comp)) return; // its own colliders
        }
        for (const auto& comp : o.components()) {
            auto* c = dynamic_cast<collider*>(comp.get());
            if (!c || c->world_ != this) continue;
            release_collider(*c);
            c->chain_key_ = chain_key(c->object());
            c->home_ = &b;
            build_fixture(*c);
        }
        for (transform* child : o.transform().children())
            self(self, child->object());
    };
    walk(walk, b.object());
}

void physics_world::orphan_colliders(rigid_body& b, bool rehome) {
    for (std::size_t i = 0; i < colliders_.size(); ++i) {
        collider& c = *colliders_[i];
        if (c.home_ != &b) continue;
        if (rehome)
            place_collider(c, &b);
        else
            release_collider(c);
    }
}

// Box2D spreads mass by density; the designer gives the total.
void physics_world::apply_mass(rigid_body& b) {
    if (!b.body_ || b.body_->GetType() != b2_dynamicBody) return;
    b2Body& body = *b.body_;
    body.ResetMassData();
    b2MassData md;
    body.GetMassData(&md);
    const float m = b.mass_;
    if (body.GetFixtureList() && md.mass > 0) {
        const float c2 = b2Dot(md.center, md.center);
        const float about_center = md.I - md.mass * c2;
        md.I = about_center * (m / md.mass) + m * c2;
    } else {
        md.center.SetZero();
        md.I = m / 6.0f; // a unit square's, so torques still turn a body with no colliders
    }
    md.mass = m;
    body.SetMassData(&md);
}

void physics_world::wake_touching(b2Body& body) {
    for (b2ContactEdge* e = body.GetContactList(); e; e = e->next)
        e->other->SetAwake(true);
}

// Sleeping bodies do not notice a static shape arriving on them.
void physics_world::wake_overlapping(const b2Fixture& fixture) {
    wake_query q;
    world_->QueryAABB(&q, fixture.GetAABB(0));
}

// ---- keeping Box2D and the transforms together ------------------------------

void physics_world::sync_transforms() {
    sync(false);
}

void physics_world::sync(bool before_step) {
    if (before_step) drop_destroyed();
    for (std::size_t i = 0; i < bodies_.size(); ++i)
        sync_body(*bodies_[i]);
    for (std::size_t i = 0; i < colliders_.size(); ++i)
        sync_collider(*colliders_[i], before_step);
}

// Destroys wait for the frame's end, but a step in between (a fixed update
// or a contact handler destroyed it, or the frame runs several steps) must
// not meet what is already gone. Only a pending destroy leaves a registered
// component inactive: a disable or deactivation unregisters it at once.
void physics_world::drop_destroyed() {
    for (std::size_t i = 0; i < colliders_.size();) {
        if (colliders_[i]->is_active_and_enabled())
            ++i;
        else
            remove_collider(*colliders_[i]);
    }
    for (std::size_t i = 0; i < bodies_.size();) {
        rigid_body& b = *bodies_[i];
        if (b.is_active_and_enabled()) {
            ++i;
            continue;
        }
        orphan_colliders(b, true); // colliders that stay turn static now, as they would at the frame's end
        remove_body(b);
    }
}

// A transform that differs from what physics last saw was moved by game code:
// the body is teleported there, keeping its velocity.
void physics_world::sync_body(rigid_body& b) {
    const transform& t = b.transform();
    if (b.watch_.unchanged(t)) return;
    b.watch_.take(t);
    b.seen_scale_ = t.lossy_scale();
    const vec3 p = t.position();
    const quat q = t.rotation();
    if (p == b.seen_position_ && q == b.seen_rotation_) return;
    const b2Vec2 at = p == b.seen_position_ ? b.body_->GetPosition() : b2Vec2(p.x, p.y);
    float angle = b.body_->GetAngle();
    if (q != b.seen_rotation_) angle += plane::wrap_pi(plane::angle_of(q) - angle);

    b.body_->SetTransform(at, angle);
    b.body_->SetAwake(true);
    wake_touching(*b.body_);
    b.seen_position_ = p;
    b.seen_rotation_ = q;
    b.written_position_ = xy(at);
    b.written_angle_ = angle;
}

void physics_world::sync_collider(collider& c, bool before_step) {
    // Re-parenting shows in the watch too, so a query only walks the chain
    // when something moved: its body may have changed.
    const bool moved = c.static_body_ ? !c.watch_.unchanged(c.transform())
                       : c.home_ && &c.object() != &c.home_->object()
                           ? !c.watch_.unchanged(c.transform(), &c.home_->transform())
                           : false;
    if ((before_step || moved) && chain_key(c.object()) != c.chain_key_) {
        place_collider(c);
        return;
    }
    if (before_step) {
        if (c.fixture_ && c.object().layer() != c.layer_) {
            c.layer_ = c.object().layer();
            c.fixture_->Refilter();
            c.fixture_->GetBody()->SetAwake(true);
            wake_touching(*c.fixture_->GetBody());
        }
    }
    if (c.static_body_) {
        const transform& t = c.transform();
        if (!moved) return;
        const vec3 s = t.lossy_scale();
        if (s.x != c.seen_scale_.x || s.y != c.seen_scale_.y) {
            build_fixture(c);
            return;
        }
        c.watch_.take(t);
        const vec3 p = t.position();
        const quat q = t.rotation();
        if (p == c.seen_position_ && q == c.seen_rotation_) return;
        c.seen_position_ = p;
        c.seen_rotation_ = q;
        c.static_body_->SetTransform({p.x, p.y}, plane::angle_of(q));
        wake_touching(*c.static_body_);
        if (c.fixture_) wake_overlapping(*c.fixture_);
    } else if (c.home_ && c.home_->body_) {
        const rigid_body& home = *c.home_;
        const bool changed = home.seen_scale_.x != c.seen_frame_scale_.x ||
                             home.seen_scale_.y != c.seen_frame_scale_.y || moved;
        if (changed) build_fixture(c);
    }
}

void physics_world::refilter_if_matrix_changed() {
    bool changed = false;
    for (int i = 0; i < 32; ++i) {
        const std::uint32_t row = layers_->collision_mask(i);
        if (row != matrix_[static_cast<std::size_t>(i)]) {
            matrix_[static_cast<std::size_t>(i)] = row;
            changed = true;
        }
    }
    if (!changed) return;
    for (collider* c : colliders_) {
        if (!c->fixture_) continue;
        c->fixture_->Refilter();
        c->fixture_->GetBody()->SetAwake(true);
    }
}

// ---- the step ---------------------------------------------------------------

void physics_world::fixed_step(float dt) {
    if (!(dt > 0)) return;
    refilter_if_matrix_changed();
    sync(true);

    for (rigid_body* b : bodies_) {
        b2Body& body = *b->body_;
        if (!b->kinematic_) clamp_spin(body, *b);
        if (!b->moving_position_ && !b->moving_rotation_) continue;
        // Moved by position: the velocity that gets there in one step, so
        // Box2D pushes whatever is in the way.
        b->kept_velocity_ = xy(body.GetLinearVelocity());
        b->kept_angular_velocity_ = body.GetAngularVelocity();
        if (b->moving_position_)
            body.SetLinearVelocity((1.0f / dt) * (to_b2(b->move_target_) - body.GetPosition()));
        if (b->moving_rotation_) body.SetAngularVelocity((b->move_angle_ - body.GetAngle()) / dt);
        body.SetAwake(true);
    }

    contacts_.clear();
    world_->Step(dt, velocity_iterations, position_iterations);

    for (rigid_body* b : bodies_) {
        b2Body& body = *b->body_;
        if (b->moving_position_ || b->moving_rotation_) {
            if (b->kinematic_) {
                // Exactly on the target, whatever the float steps made of it.
                body.SetTransform(b->moving_position_ ? to_b2(b->move_target_) : body.GetPosition(),
                                  b->moving_rotation_ ? b->move_angle_ : body.GetAngle());
            }
            if (b->moving_position_) body.SetLinearVelocity(to_b2(b->kept_velocity_));
            if (b->moving_rotation_) body.SetAngularVelocity(b->kept_angular_velocity_);
            b->moving_position_ = b->moving_rotation_ = false;
        }
        if (!b->kinematic_) clamp_spin(body, *b);
    }

    deliver_contacts();
    for (std::size_t i = 0; i < bodies_.size(); ++i)
        write_back(*bodies_[i]);
}

void physics_world::write_back(rigid_body& b) {
    transform& t = b.transform();
    if (!b.watch_.unchanged(t)) {
        sync_body(b); // a contact handler moved it: that wins
        return;
    }
    const b2Vec2 at = b.body_->GetPosition();
    const float angle = b.body_->GetAngle();
    const bool moved = xy(at) != b.written_position_;
    const bool turned = angle != b.written_angle_;
    if (!moved && !turned) return;
    if (moved) t.set_position({at.x, at.y, b.seen_position_.z});
    if (turned) plane::set_angle(t, angle);
    b.written_position_ = xy(at);
    b.written_angle_ = angle;
    b.seen_position_ = t.position();
    b.seen_rotation_ = t.rotation();
    b.watch_.take(t);
}

void physics_world::deliver_contacts() {
    delivering_.swap(contacts_);
    contacts_.clear();
    // A handler may disable, deactivate or destroy anything, and may turn it
    // back on: a contact is only delivered while both colliders are still in
    // the world as the step saw them, so a collider taken out by an earlier
    // handler hears of nothing more from this step, not even the rest of the
    // contact that took it out.
    auto current = [](const collider* c, std::uint32_t generation) {
        return c && c->generation_ == generation && c->is_active_and_enabled();
    };
    auto deliver = [&current](const pending_contact& e, bool a_side, const collision& col) {
        auto both = [&] { return current(e.a.get(), e.generation_a) && current(e.b.get(), e.generation_b); };
        if (!both()) return;
        collider& self = *(a_side ? e.a : e.b).get();
        scene_object* receivers[2] = {&self.object(), nullptr};
        if (rigid_body* b = self.attached_body(); b && &b->object() != receivers[0])
            receivers[1] = &b->object();
        for (scene_object* o : receivers) {
            if (!o) continue;
            const std::size_t count = o->components().size(); // not those added by a handler
            for (std::size_t i = 0; i < count && i < o->components().size(); ++i) {
                if (!both()) return;
                component& comp = *o->components()[i];
                if (comp.is_active_and_enabled()) comp.on_collision(col);
            }
        }
    };
    for (std::size_t i = 0; i < delivering_.size(); ++i) {
        const pending_contact& e = delivering_[i];
        collider* a = e.a.get();
        collider* b = e.b.get();
        if (!current(a, e.generation_a) || !current(b, e.generation_b)) continue;
        collision col;
        col.is_trigger = e.trigger;
        col.point_count = e.count;
        for (int k = 0; k < e.count; ++k) {
            const vec2 p = e.points[static_cast<std::size_t>(k)];
            col.points[static_cast<std::size_t>(k)] = {p.x, p.y, 0.0f};
        }
        // A's view: the normal from B towards A.
        col.collider = a;
        col.other = b;
        col.body = a->attached_body();
        col.other_body = b->attached_body();
        col.normal = {-e.normal.x, -e.normal.y, 0.0f};
        col.relative_velocity = {e.velocity_a.x - e.velocity_b.x, e.velocity_a.y - e.velocity_b.y, 0.0f};
        deliver(e, true, col);
        a = e.a.get();
        b = e.b.get();
        if (!current(a, e.generation_a) || !current(b, e.generation_b)) continue;
        col.collider = b;
        col.other = a;
        col.body = b->attached_body();
        col.other_body = a->attached_body();
        col.normal = -col.normal;
        col.relative_velocity = -col.relative_velocity;
        deliver(e, false, col);
    }
    delivering_.clear();
}

// ---- queries ----------------------------------------------------------------

bool physics_world::raycast(vec3 origin, vec3 direction, raycast_hit& hit) {
    return raycast(origin, direction, no_limit, default_ray_layers(), hit);
}

bool physics_world::raycast(vec3 origin, vec3 direction, float distance, raycast_hit& hit) {
    return raycast(origin, direction, distance, default_ray_layers(), hit);
}

bool physics_world::raycast(vec3 origin, vec3 direction, float distance, std::uint32_t layer_mask,
                            raycast_hit& hit) {
    hit = raycast_hit{};
    vec2 d = xy(direction);
    const float len = std::sqrt(d.x * d.x + d.y * d.y);
    if (!(len > 1e-12f) || !(distance > 0) || !std::isfinite(origin.x) || !std::isfinite(origin.y))
        return false;
    d /= len;
    distance = std::min(distance, no_limit);
    if (auto_sync_transforms) sync(false);
    ray_query q(layer_mask, queries_hit_triggers);
    const b2Vec2 from{origin.x, origin.y};
    world_->RayCast(&q, from, from + distance * to_b2(d));
    if (!q.fixture) return false;
    hit.point = {q.point.x, q.point.y, origin.z};
    hit.normal = {q.normal.x, q.normal.y, 0.0f};
    hit.distance = q.fraction * distance;
    hit.collider = collider_of(*q.fixture);
    return true;
}

bool physics_world::circle_cast(vec3 origin, float radius, vec3 direction, raycast_hit& hit) {
    return circle_cast(origin, radius, direction, no_limit, default_ray_layers(), hit);
}

bool physics_world::circle_cast(vec3 origin, float radius, vec3 direction, float distance, raycast_hit& hit) {
    return circle_cast(origin, radius, direction, distance, default_ray_layers(), hit);
}

// Box2D 2.4 has no world shape cast: the swept box finds the candidates, each
// is tested for overlap at the start, then cast against with b2ShapeCast.
bool physics_world::circle_cast(vec3 origin, float radius, vec3 direction, float distance,
                                std::uint32_t layer_mask, raycast_hit& hit) {
    if (!(radius > 0)) return raycast(origin, direction, distance, layer_mask, hit);
    hit = raycast_hit{};
    vec2 d = xy(direction);
    const float len = std::sqrt(d.x * d.x + d.y * d.y);
    if (!(len > 1e-12f) || !(distance > 0) || !std::isfinite(origin.x) || !std::isfinite(origin.y) ||
        !std::isfinite(radius))
        return false;
    d /= len;
    distance = std::min(distance, no_limit);
    if (auto_sync_transforms) sync(false);

    const vec2 o = xy(origin);
    const vec2 end = o + distance * d;
    b2AABB swept;
    swept.lowerBound = {std::min(o.x, end.x) - radius, std::min(o.y, end.y) - radius};
    swept.upperBound = {std::max(o.x, end.x) + radius, std::max(o.y, end.y) + radius};
    candidates_.clear();
    collect_query q(candidates_, layer_mask, queries_hit_triggers);
    world_->QueryAABB(&q, swept);

    b2CircleShape ball;
    ball.m_radius = radius;
    ball.m_p.SetZero();
    b2Transform at;
    at.Set(to_b2(o), 0.0f);
    float best = distance;
    const b2Fixture* found = nullptr;
    vec2 point{0.0f};
    vec2 normal{0.0f};
    for (const b2Fixture* f : candidates_) {
        float enter, leave;
        if (!ray_box(o, d, f->GetAABB(0), radius, enter, leave) || enter > best) continue;
        const b2Shape& shape = *f->GetShape();
        const float core = shape_core_radius(shape);
        const b2DistanceOutput start = distance_to(*f, at.p);
        const float gap = start.distance - (core + radius);
        // A collider the circle already overlaps is not seen at all, as a ray
        // does not see one it starts inside: a cast from a spot beside a wall
        // finds the far side of the corridor, not the wall it grazes.
        if (gap < -touch_tolerance) continue;
        if (gap <= touch_tolerance) {
            // Touching: blocked at once when moving in, free when moving along or away.
            const vec2 towards = xy(start.pointA) - o;
            if (!(glm::dot(towards, d) > 0)) continue;
            normal = start.distance > 1e-6f ? -towards / start.distance : -d;
            point = xy(start.pointA) + core * normal;
            best = 0;
            found = f;
            break;
        }
        // Cast no further than the shape reaches: keeps b2ShapeCast's floats small.
        const float reach = std::min(best, leave + radius + b2_linearSlop);
        if (!(reach > 0)) continue;
        b2ShapeCastInput in;
        in.proxyA.Set(&shape, 0);
        in.proxyB.Set(&ball, 0);
        // b2ShapeCast stops at a gap of (skinA + skinB - polygon skin); this
        // radius makes that gap exactly the circle's radius plus the shape's
        // own (0 for a polygon), so the circle stops on the real surface.
        const float skin_a = std::max(in.proxyA.m_radius, b2_polygonRadius);
        in.proxyB.m_radius = std::max(0.0f, core + radius + b2_polygonRadius - skin_a);
        in.transformA = f->GetBody()->GetTransform();
        in.transformB = at;
        in.translationB = reach * to_b2(d);
        b2ShapeCastOutput out;
        if (!b2ShapeCast(&out, &in)) continue;
        const float t = out.lambda * reach;
        if (found && t >= best) continue;
        best = t;
        found = f;
        // b2ShapeCast stops once the gap is within tolerance, so its witness may
        // be a neighbouring vertex: the closest point from where the circle
        // stopped is the contact.
        const b2DistanceOutput there = distance_to(*f, at.p + t * to_b2(d));
        normal =
            there.distance > 1e-6f ? glm::normalize(xy(there.pointB) - xy(there.pointA)) : xy(out.normal);
        point = xy(there.pointA) + core * normal;
    }
    if (!found) return false;
    hit.point = {point.x, point.y, origin.z};
    hit.normal = {normal.x, normal.y, 0.0f};
    hit.distance = best;
    hit.collider = collider_of(*found);
    return true;
}

collider* physics_world::overlap_circle(vec3 center, float radius) {
    return overlap_circle(center, radius, default_ray_layers());
}

collider* physics_world::overlap_circle(vec3 center, float radius, std::uint32_t layer_mask) {
    if (!std::isfinite(center.x) || !std::isfinite(center.y) || !std::isfinite(radius)) return nullptr;
    radius = std::max(0.0f, radius);
    if (auto_sync_transforms) sync(false);
    b2AABB box;
    box.lowerBound = {center.x - radius, center.y - radius};
    box.upperBound = {center.x + radius, center.y + radius};
    candidates_.clear();
    collect_query q(candidates_, layer_mask, queries_hit_triggers);
    world_->QueryAABB(&q, box);
    const b2Vec2 p{center.x, center.y};
    for (const b2Fixture* f : candidates_) {
        const float core = shape_core_radius(*f->GetShape());
        if (radius == 0 ? f->TestPoint(p) : distance_to(*f, p).distance < core + radius)
            return collider_of(*f);
    }
    return nullptr;
}

} // namespace engine
