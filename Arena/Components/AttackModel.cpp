// A weapon's external attack model: made from the class record at build time or from the weapon's
// record, asked first when the weapon reaches its target.
#include "Arena/Components/AttackModel.h"

#include "Arena/Components/Weapon.h"
#include "Arena/Entities/PlaneDamageModel.h"
#include "annex/AnnexWeapon.h"

const plat::IID IID_IAttackModel = {0x01124E06, 0x646D, 0x4AB5, {0xA5, 0xD5, 0xC8, 0x84, 0xA8, 0xC0, 0x08, 0xE1}};

void Weapon::SetAttackModel(IAttackModel* model)
{
    if (m_attackModel) m_attackModel->Release();
    m_attackModel = model;
}

void Weapon::LoadAttackModel()
{
    const AnnexWeapon* rec = ClassRecord();
    if (!rec) return;
    SetAttackModel(nullptr);
    if (!rec->externalAttackModel) return;
    auto* model = static_cast<IAttackModel*>(CreateExternalModel(*rec->externalAttackModel, IID_IAttackModel));
    if (!model) return;
    IUnitInfo2* self = static_cast<IUnitInfo2*>(this);
    if (model->Init(&self, ModelRandomGen()) < 0) {
        model->Release();
        return;
    }
    SetAttackModel(model);
}
